/*
 * Declares the RowFillingParams specialisation, which must be visible before its first use.
 */
#pragma once

#include "commands/Definition.h"
#include "image/RowFilling.h"

namespace orlenta::commands {

template <>
const Definition<RowFillingParams>& definition<RowFillingParams>();

}  // namespace orlenta::commands
