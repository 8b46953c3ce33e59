/*
 * Holds no settings, so any two stretch steps compare equal.
 */
#pragma once

namespace orlenta::commands {

struct StretchParams {
    friend bool operator==(const StretchParams&, const StretchParams&) = default;
};

}  // namespace orlenta::commands
