/*
 * Declares the PixelErrorParams specialisation, which must be visible before its first use.
 */
#pragma once

#include "commands/Definition.h"
#include "image/PixelErrorElimination.h"

namespace orlenta::commands {

template <>
const Definition<PixelErrorParams>& definition<PixelErrorParams>();

}  // namespace orlenta::commands
