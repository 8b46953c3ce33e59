#pragma once

// Runs a test body once for every instruction set that Highway compiled and
// this processor has, each chosen in turn as the run-time dispatch would
// choose it, as Highway's own tests do; then the dispatch is left free again.

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>

namespace orlenta::testing_support {

template <typename Body>
void forEveryTarget(Body&& body) {
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        SCOPED_TRACE(hwy::TargetName(target));
        body();
    }
    hwy::SetSupportedTargetsForTest(0);
}

}  // namespace orlenta::testing_support
