#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "image/RecentGrays.cpp"
#include "image/RecentGrays.h"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace orlenta::pixel_errors {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void GatherRed(const std::uint8_t* bgr, std::size_t width, std::uint8_t* reds) {
    const hn::ScalableTag<std::uint8_t> d;
    const std::size_t n = hn::Lanes(d);
    std::size_t x = 0;
    for (; x + n <= width; x += n) {
        hn::Vec<decltype(d)> blue, green, red;
        hn::LoadInterleaved3(d, bgr + 3 * x, blue, green, red);
        hn::StoreU(red, d, reds + x);
    }
    for (; x < width; ++x) {
        reds[x] = bgr[3 * x + 2];
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace orlenta::pixel_errors
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orlenta::pixel_errors {

HWY_EXPORT(GatherRed);

void gatherRed(const std::uint8_t* bgr, int width, std::uint8_t* reds) {
    HWY_DYNAMIC_DISPATCH(GatherRed)(bgr, static_cast<std::size_t>(width), reds);
}

}  // namespace orlenta::pixel_errors
#endif  // HWY_ONCE
