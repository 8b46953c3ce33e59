/*
 * Declares the LineErrorParams specialisation, which must be visible before its first use.
 */
#pragma once

#include "commands/Definition.h"
#include "image/LineErrorElimination.h"

namespace orlenta::commands {

template <>
const Definition<LineErrorParams>& definition<LineErrorParams>();

}  // namespace orlenta::commands
