/*
 * Declares the MissingPixelParams specialisation, which must be visible before its first use.
 */
#pragma once

#include "commands/Definition.h"
#include "image/MissingPixelCompletion.h"

namespace orlenta::commands {

template <>
const Definition<MissingPixelParams>& definition<MissingPixelParams>();

}  // namespace orlenta::commands
