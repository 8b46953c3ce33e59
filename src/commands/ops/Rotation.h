#pragma once

#include "commands/Definition.h"

namespace orlenta::commands {

struct RotationParams {
    friend bool operator==(const RotationParams&, const RotationParams&) = default;
};

template <>
const Definition<RotationParams>& definition<RotationParams>();

}  // namespace orlenta::commands
