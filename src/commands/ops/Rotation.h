/*
 * Holds no settings, so any two rotation steps compare equal.
 */
#pragma once

namespace orlenta::commands {

struct RotationParams {
    friend bool operator==(const RotationParams&, const RotationParams&) = default;
};

}  // namespace orlenta::commands
