/*
 * Turns Bgr24 rows into Sub-filtered RGB rows with Highway. The code up to HWY_AFTER_NAMESPACE is
 * compiled once per target instruction set; the part under HWY_ONCE exists once and picks the best
 * variant for the running CPU. Rows don't depend on each other.
 */
#include "codecs/PngRowFilter.h"

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each target, so it must match the file's own.
#define HWY_TARGET_INCLUDE "codecs/PngRowFilter.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace orlenta::codec::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

constexpr std::uint8_t kSubFilter = 1;

// One row: red, green, blue of each pixel less those of its left neighbour,
// as many pixels at a time as a vector has bytes.
void filterRow(const std::uint8_t* HWY_RESTRICT bgr, std::uint8_t* HWY_RESTRICT out, int width) {
    const hn::ScalableTag<std::uint8_t> d;
    const auto lanes = static_cast<int>(hn::Lanes(d));
    out[0] = kSubFilter;
    std::uint8_t* const rgb = out + 1;
    rgb[0] = bgr[2];
    rgb[1] = bgr[1];
    rgb[2] = bgr[0];
    int x = 1;
    // Starting at pixel 1 keeps the left load inside the row. With width 100 and 16 lanes, x runs
    // from 1 to 81 and the loop below does pixels 97 to 99.
    for (; x + lanes <= width; x += lanes) {
        hn::Vec<decltype(d)> b, g, r, leftB, leftG, leftR;
        hn::LoadInterleaved3(d, bgr + 3 * x, b, g, r);
        hn::LoadInterleaved3(d, bgr + 3 * (x - 1), leftB, leftG, leftR);
        hn::StoreInterleaved3(hn::Sub(r, leftR), hn::Sub(g, leftG), hn::Sub(b, leftB), d,
                              rgb + 3 * x);
    }
    for (; x < width; ++x) {
        const std::uint8_t* p = bgr + 3 * x;
        std::uint8_t* q = rgb + 3 * x;
        // p[-1] is the left pixel's red, as blue comes first. The cast wraps: 5 less 250 gives 11.
        q[0] = static_cast<std::uint8_t>(p[2] - p[-1]);
        q[1] = static_cast<std::uint8_t>(p[1] - p[-2]);
        q[2] = static_cast<std::uint8_t>(p[0] - p[-3]);
    }
}

void FilterRows(const Bitmap& bgr, std::uint8_t* out) {
    const std::size_t rowSize = subFilteredRowSize(bgr.width());
    for (int y = 0; y < bgr.height(); ++y)
        filterRow(bgr.row(y), out + rowSize * static_cast<std::size_t>(y), bgr.width());
}

}  // namespace
}  // namespace orlenta::codec::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orlenta::codec {

HWY_EXPORT(FilterRows);

void filterRowsSub(const Bitmap& bgr, std::uint8_t* out) noexcept {
    HWY_DYNAMIC_DISPATCH(FilterRows)(bgr, out);
}

}  // namespace orlenta::codec
#endif
