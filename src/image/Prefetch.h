#pragma once

// Asks the caches for bytes a loop will read soon, where the processor
// cannot guess them: rows read from right to left, or only in places.

#include <cstddef>
#include <cstdint>

namespace orlenta {

inline void prefetchBytes(const std::uint8_t* p, std::size_t n) {
#if defined(__GNUC__)
    constexpr std::size_t kLineBytes = 64;
    if (n == 0) return;
    for (std::size_t k = 0; k < n; k += kLineBytes)
        __builtin_prefetch(p + k);
    __builtin_prefetch(p + n - 1);
#else
    static_cast<void>(p);
    static_cast<void>(n);
#endif
}

}  // namespace orlenta
