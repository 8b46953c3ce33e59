/*
 * Splits a Bgr24 row into its red bytes and a full copy in one pass. Highway includes the file
 * named here again for each instruction set, and gatherRed picks the build that suits the
 * processor at run time.
 */
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "image/RecentGrays.cpp"
#include "image/RecentGrays.h"
#include "hwy/cache_control.h"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace orlenta::pixel_errors {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The next row and its copy are fetched into the cache meanwhile, unless null.
void GatherRed(const std::uint8_t* bgr, std::size_t width, std::uint8_t* reds, std::uint8_t* copy,
               const std::uint8_t* next, std::uint8_t* nextCopy) {
    const hn::ScalableTag<std::uint8_t> d;
    const std::size_t n = hn::Lanes(d);
    std::size_t x = 0;
    // Whole vectors only, so nothing is read or written past the row: with 16 lanes and width 40
    // this stops at x = 32 and leaves 8 pixels to the loop below.
    for (; x + n <= width; x += n) {
        const std::uint8_t* p = bgr + 3 * x;
        if (next != nullptr) {
            for (std::size_t line = 0; line < 3 * n; line += 64) {
                hwy::Prefetch(next + 3 * x + line);
                // The 1 asks for the line for writing; nextCopy is touched only when next is not
                // null.
                __builtin_prefetch(nextCopy + 3 * x + line, 1);
            }
        }
        // The copy takes the 3 n bytes as they lie, so the separated channels need no interleaving
        // again.
        hn::StoreU(hn::LoadU(d, p), d, copy + 3 * x);
        hn::StoreU(hn::LoadU(d, p + n), d, copy + 3 * x + n);
        hn::StoreU(hn::LoadU(d, p + 2 * n), d, copy + 3 * x + 2 * n);
        hn::Vec<decltype(d)> blue, green, red;
        hn::LoadInterleaved3(d, p, blue, green, red);
        hn::StoreU(red, d, reds + x);
    }
    for (; x < width; ++x) {
        reds[x] = bgr[3 * x + 2];
        copy[3 * x] = bgr[3 * x];
        copy[3 * x + 1] = bgr[3 * x + 1];
        copy[3 * x + 2] = bgr[3 * x + 2];
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace orlenta::pixel_errors
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orlenta::pixel_errors {

HWY_EXPORT(GatherRed);

void gatherRed(const std::uint8_t* bgr, int width, std::uint8_t* reds, std::uint8_t* copy,
               const std::uint8_t* next, std::uint8_t* nextCopy) {
    HWY_DYNAMIC_DISPATCH(GatherRed)
    (bgr, static_cast<std::size_t>(width), reds, copy, next, nextCopy);
}

}  // namespace orlenta::pixel_errors
#endif  // HWY_ONCE
