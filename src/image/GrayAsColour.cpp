/*
 * Expands rows of a gray frame to three bytes a pixel, with marked pixels replaced by one colour.
 * The constructor builds a table from sample to 8-bit gray where one is needed; row then maps each
 * row through it into a scratch buffer, or takes the frame's bytes directly, and passes the grays
 * to SpreadGrays. That function is compiled for several vector targets and chosen at run time. The
 * scratch buffer belongs to the object, so calls of row that use it must not overlap.
 */
#include "image/GrayAsColour.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target, so it must name this very
// file. Code outside the HWY_ONCE part is compiled each time, in a namespace of its own.
#define HWY_TARGET_INCLUDE "image/GrayAsColour.cpp"
#include "hwy/cache_control.h"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace orlenta {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

bool isMarked(const BitWord* marked, std::size_t x) {
    return marked != nullptr && ((marked[x / kWordPixels] >> (x % kWordPixels)) & 1) != 0;
}

// The 16 bits of marked from pixel x on.
std::uint32_t marksOf16(const BitWord* marked, std::size_t x) {
    if (marked == nullptr) return 0;
    const std::size_t i = x / kWordPixels;
    const std::size_t shift = x % kWordPixels;
    BitWord bits = marked[i] >> shift;
    // The window runs into the next word: at shift kWordPixels - 6 this word gives 6 bits and the
    // next one 10. Otherwise the next word is not read, as it may lie past the row's end.
    if (shift > kWordPixels - 16) bits |= marked[i + 1] << (kWordPixels - shift);
    return static_cast<std::uint32_t>(bits & 0xFFFF);
}

void spreadPixel(const std::uint8_t* grays, const BitWord* marked, const std::uint8_t* mark,
                 std::size_t x, std::uint8_t* out) {
    std::uint8_t* p = out + 3 * x;
    if (isMarked(marked, x)) {
        std::copy_n(mark, 3, p);
    } else {
        p[0] = p[1] = p[2] = grays[x];
    }
}

// Each of the n grays into blue, green and red, the pixels marked (bits as
// in RowBits.h, or none) in the mark colour: 16 grays give 48 bytes, three
// byte shuffles of the same 16. With past, the bytes are written past the
// caches, from the first pixel whose 48 bytes start on 16.
void SpreadGrays(const std::uint8_t* HWY_RESTRICT grays, std::size_t n,
                 const BitWord* HWY_RESTRICT marked, const std::uint8_t* HWY_RESTRICT mark,
                 bool past, std::uint8_t* HWY_RESTRICT out) {
    const hn::CappedTag<std::uint8_t, 16> d;
    std::size_t x = 0;
    // The shuffles below need full 16-byte vectors; a target with fewer lanes leaves the whole row
    // to the last loop.
    if (hn::Lanes(d) == 16) {
        // 3 * 11 = 1 modulo 16.
        const std::size_t aligned =
            past ? (16 - reinterpret_cast<std::uintptr_t>(out) % 16) * 11 % 16 : 0;
        // If out is 15 past a multiple of 16, one byte is missing: 1 * 11 % 16 = 11 pixels, or 33
        // bytes, lead to 15 + 33 = 48. Each later group adds 48 bytes and so stays aligned.
        for (; x < std::min(aligned, n); ++x)
            spreadPixel(grays, marked, mark, x, out);
        // Output byte i takes gray i / 3, so gray 5 (bytes 15 to 17) is split between the first
        // two tables and gray 10 (bytes 30 to 32) between the last two.
        alignas(16) static constexpr std::uint8_t kFirst[16] = {0, 0, 0, 1, 1, 1, 2, 2,
                                                                2, 3, 3, 3, 4, 4, 4, 5};
        alignas(16) static constexpr std::uint8_t kSecond[16] = {5, 5, 6, 6, 6, 7, 7,  7,
                                                                 8, 8, 8, 9, 9, 9, 10, 10};
        alignas(16) static constexpr std::uint8_t kThird[16] = {10, 11, 11, 11, 12, 12, 12, 13,
                                                                13, 13, 14, 14, 14, 15, 15, 15};
        const auto first = hn::Load(d, kFirst);
        const auto second = hn::Load(d, kSecond);
        const auto third = hn::Load(d, kThird);
        for (; x + 16 <= n; x += 16) {
            const auto v = hn::LoadU(d, grays + x);
            std::uint8_t* to = out + 3 * x;
            auto a = hn::TableLookupBytes(v, first);
            auto b = hn::TableLookupBytes(v, second);
            auto c = hn::TableLookupBytes(v, third);
            // Only groups with a mark take this detour through memory; bit k stands for pixel x +
            // k, whose bytes start at 3 * k.
            if (const std::uint32_t bits = marksOf16(marked, x); bits != 0) {
                HWY_ALIGN std::uint8_t group[48];
                hn::Store(a, d, group);
                hn::Store(b, d, group + 16);
                hn::Store(c, d, group + 32);
                for (std::size_t k = 0; k < 16; ++k) {
                    if ((bits >> k) & 1) std::copy_n(mark, 3, group + 3 * k);
                }
                a = hn::Load(d, group);
                b = hn::Load(d, group + 16);
                c = hn::Load(d, group + 32);
            }
            if (past) {
                // Stream needs 16-byte alignment, which the leading loop has set up.
                hn::Stream(a, d, to);
                hn::Stream(b, d, to + 16);
                hn::Stream(c, d, to + 32);
            } else {
                hn::StoreU(a, d, to);
                hn::StoreU(b, d, to + 16);
                hn::StoreU(c, d, to + 32);
            }
        }
        // Streamed writes are weakly ordered; the flush orders them before later stores, such as a
        // flag telling another thread that the row is ready.
        if (past) hwy::FlushStream();
    }
    for (; x < n; ++x)
        spreadPixel(grays, marked, mark, x, out);
}

}  // namespace HWY_NAMESPACE
}  // namespace orlenta
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orlenta {

HWY_EXPORT(SpreadGrays);

// A picture far larger than the caches is not read again soon enough to
// keep its bytes there.
constexpr std::size_t kPastCachesBytes = std::size_t{32} << 20;

GrayAsColour::GrayAsColour(const Bitmap& frame)
    : frame_(frame),
      pastCaches_(3 * static_cast<std::size_t>(frame.width()) *
                      static_cast<std::size_t>(frame.height()) >=
                  kPastCachesBytes) {
    if (!frame.isGray()) throw std::logic_error("no gray frame");
    const int white = frame.whiteLevel();
    // The empty table tells row to use the frame's bytes unchanged.
    if (frame.format() == PixelFormat::Gray8 && white == kEightBitWhite) return;
    // An entry for every value a sample can hold, so row looks up without a range check; samples
    // above white count as white.
    reduction_.resize(frame.format() == PixelFormat::Gray16 ? 65536 : 256);
    for (std::size_t v = 0; v < reduction_.size(); ++v)
        reduction_[v] = eightBitGray(std::min(static_cast<int>(v), white), white);
    reduced_.resize(static_cast<std::size_t>(frame.width()));
}

void GrayAsColour::row(int y, std::uint8_t* out, const BitWord* marked, Colour mark) {
    const auto n = static_cast<std::size_t>(frame_.width());
    // For Gray16 this pointer is replaced before use, as such a frame always has a table.
    const std::uint8_t* grays = frame_.row(y);
    if (!reduction_.empty()) {
        if (frame_.format() == PixelFormat::Gray16) {
            const std::uint16_t* samples = frame_.samples<std::uint16_t>(y);
            for (std::size_t x = 0; x < n; ++x)
                reduced_[x] = reduction_[samples[x]];
        } else {
            for (std::size_t x = 0; x < n; ++x)
                reduced_[x] = reduction_[grays[x]];
        }
        grays = reduced_.data();
    }
    const std::uint8_t bgr[3] = {blueOf(mark), greenOf(mark), redOf(mark)};
    HWY_DYNAMIC_DISPATCH(SpreadGrays)(grays, n, marked, bgr, pastCaches_, out);
}

}  // namespace orlenta
#endif  // HWY_ONCE
