#pragma once

#include "commands/Definition.h"

namespace orlenta::commands {

struct StretchParams {
    friend bool operator==(const StretchParams&, const StretchParams&) = default;
};

template <>
const Definition<StretchParams>& definition<StretchParams>();

}  // namespace orlenta::commands
