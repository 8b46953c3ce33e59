/*
 * Answers which vector instructions may be used, asking the environment and processor once and
 * keeping the result in a function-local static.
 */
#include "image/CpuFeatures.h"

#include <cstdlib>

namespace orlenta::cpu {

bool hasAvx2() noexcept {
    static const bool available = [] {
        if (std::getenv("ORLENTA_BASELINE_VECTORS") != nullptr) return false;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
#else
        return false;
#endif
    }();
    return available;
}

bool hasAvx512bw() noexcept {
    static const bool available = [] {
        // Asking hasAvx2() first also ensures that __builtin_cpu_init() has run before the queries
        // below.
        if (!hasAvx2() || std::getenv("ORLENTA_AVX2_VECTORS") != nullptr) return false;
#if defined(__x86_64__) || defined(__i386__)
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
#else
        return false;
#endif
    }();
    return available;
}

}  // namespace orlenta::cpu
