// Detection, one source for every instruction set: Highway compiles the
// part between the namespace markers once per target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "image/PixelErrorFlags.cpp"
#include "image/PixelErrorFlags.h"
#include "hwy/cache_control.h"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#include <algorithm>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace orlenta::pixel_errors {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Bits of the low count pixels of a word.
inline std::uint64_t lowBits(std::int64_t count) {
    if (count <= 0) return 0;
    return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// Pair bits of the pixels from j on: near, j differs from j + 1; far, j
// from j + 2. Bit j of the words at nearBytes and farBytes; N bits. The
// grays go to copy too unless that is null.
template <class D, typename T = hn::TFromD<D>>
HWY_INLINE void pairBits(D d, const T* g, hn::Vec<D> limit, std::uint8_t* nearBytes,
                         std::uint8_t* farBytes, T* copy) {
    const auto a = hn::LoadU(d, g);
    if (copy != nullptr) hn::StoreU(a, d, copy);
    const auto b = hn::LoadU(d, g + 1);
    const auto c = hn::LoadU(d, g + 2);
    const auto differ = [limit](hn::Vec<D> p, hn::Vec<D> q) {
        return hn::Gt(hn::Or(hn::SaturatedSub(p, q), hn::SaturatedSub(q, p)), limit);
    };
    hn::StoreMaskBits(d, differ(a, b), nearBytes);
    hn::StoreMaskBits(d, differ(a, c), farBytes);
}

// near and far: a zero word, then a word per 64 pixels of the row, then
// room for one more. The pair bits come in blocks of vector lanes; the
// flags then follow from them 64 at a time: x is the odd one out as the
// middle of x-1, x, x+1, the left of x, x+1, x+2 or the right of x-2, x-1, x.
// Returns the number of flags and writes their x to xs, in increasing order;
// xs needs room for 4 entries more. Copies the grays to copy on the way,
// unless that is null: one pass over the row instead of two; meanwhile the
// next row and its copy are fetched into the cache, unless null.
template <typename T>
std::size_t flagRowOf(const T* g, std::size_t w, T limitValue, T* copy, const T* next, T* nextCopy,
                      std::uint64_t* near, std::uint64_t* far, std::uint32_t* wordsWithFlags,
                      std::uint64_t* flags, std::int32_t* xs) {
    const hn::ScalableTag<T> d;
    const std::size_t n = hn::Lanes(d);
    const auto limit = hn::Set(d, limitValue);
    if (n % 8 != 0) {  // a target of single lanes: bit by bit
        if (copy != nullptr) std::copy(g, g + w, copy);
        std::fill(near + 1, near + 1 + (w + 63) / 64, 0);
        std::fill(far + 1, far + 1 + (w + 63) / 64, 0);
        const auto differ = [limitValue](T p, T q) { return (p > q ? p - q : q - p) > limitValue; };
        for (std::size_t j = 0; j + 1 < w; ++j) {
            near[j / 64 + 1] |= std::uint64_t{differ(g[j], g[j + 1])} << (j % 64);
            if (j + 2 < w) far[j / 64 + 1] |= std::uint64_t{differ(g[j], g[j + 2])} << (j % 64);
        }
    } else {
        auto* nearBytes = reinterpret_cast<std::uint8_t*>(near + 1);
        auto* farBytes = reinterpret_cast<std::uint8_t*>(far + 1);
        std::size_t j = 0;
        for (; j + n + 2 <= w; j += n) {
            if (next != nullptr) {
                hwy::Prefetch(next + j);
                __builtin_prefetch(nextCopy + j, 1);
            }
            pairBits(d, g + j, limit, nearBytes + j / 8, farBytes + j / 8,
                     copy != nullptr ? copy + j : nullptr);
        }
        if (j < w) {  // the last pixels, from a copy with room after them
            HWY_ALIGN T tail[HWY_MAX_BYTES / sizeof(T) + 2] = {};
            std::copy(g + j, g + w, tail);
            if (copy != nullptr) std::copy(g + j, g + w, copy + j);
            pairBits(d, tail, limit, nearBytes + j / 8, farBytes + j / 8, static_cast<T*>(nullptr));
        }
    }
    // Pairs that leave the row differ from nothing.
    const std::size_t words = (w + 63) / 64;
    near[words + 1] = 0;
    for (std::size_t k = words >= 2 ? words - 2 : 0; k < words; ++k) {
        const auto first = static_cast<std::int64_t>(64 * k);
        near[k + 1] &= lowBits(static_cast<std::int64_t>(w) - 1 - first);
        far[k + 1] &= lowBits(static_cast<std::int64_t>(w) - 2 - first);
    }
    // Words with flags are listed without a branch per word (which would
    // guess wrong about as often as not), and only they give positions.
    std::size_t listed = 0;
    for (std::size_t k = 0; k < words; ++k) {
        const std::uint64_t nr = near[k + 1];
        const std::uint64_t fr = far[k + 1];
        const std::uint64_t nearLeft = nr << 1 | near[k] >> 63;   // near(x - 1)
        const std::uint64_t nearLeft2 = nr << 2 | near[k] >> 62;  // near(x - 2)
        const std::uint64_t nearRight = nr >> 1 | near[k + 2] << 63;
        const std::uint64_t farLeft = fr << 1 | far[k] >> 63;
        const std::uint64_t farLeft2 = fr << 2 | far[k] >> 62;
        flags[k] = (nearLeft & nr & ~farLeft) | (nr & fr & ~nearRight) |
                   (farLeft2 & nearLeft & ~nearLeft2);
        wordsWithFlags[listed] = static_cast<std::uint32_t>(k);
        listed += flags[k] != 0 ? 1 : 0;
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < listed; ++i) {
        const std::size_t k = wordsWithFlags[i];
        std::uint64_t bits = flags[k];
        const std::size_t inWord = hwy::PopCount(bits);
        const auto first = static_cast<std::int32_t>(64 * k);
        // Four entries whatever the count: most words hold one to four, and
        // a loop to the last bit would guess its end wrong. The top bit keeps
        // the count of zeros defined; it does not move the lowest set bit.
        for (std::size_t slot = 0; slot < 4; ++slot) {
            xs[count + slot] = first + static_cast<std::int32_t>(
                                           hwy::Num0BitsBelowLS1Bit_Nonzero64(bits | 1ull << 63));
            bits &= bits - 1;
        }
        for (std::size_t slot = 4; slot < inWord; ++slot) {
            xs[count + slot] =
                first + static_cast<std::int32_t>(hwy::Num0BitsBelowLS1Bit_Nonzero64(bits));
            bits &= bits - 1;
        }
        count += inWord;
    }
    return count;
}

std::size_t FlagRow8(const std::uint8_t* g, std::size_t w, std::uint8_t limit, std::uint8_t* copy,
                     const std::uint8_t* next, std::uint8_t* nextCopy, std::uint64_t* near,
                     std::uint64_t* far, std::uint32_t* wordsWithFlags, std::uint64_t* flags,
                     std::int32_t* xs) {
    return flagRowOf(g, w, limit, copy, next, nextCopy, near, far, wordsWithFlags, flags, xs);
}

std::size_t FlagRow16(const std::uint16_t* g, std::size_t w, std::uint16_t limit,
                      std::uint16_t* copy, const std::uint16_t* next, std::uint16_t* nextCopy,
                      std::uint64_t* near, std::uint64_t* far, std::uint32_t* wordsWithFlags,
                      std::uint64_t* flags, std::int32_t* xs) {
    return flagRowOf(g, w, limit, copy, next, nextCopy, near, far, wordsWithFlags, flags, xs);
}

}  // namespace HWY_NAMESPACE
}  // namespace orlenta::pixel_errors
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orlenta::pixel_errors {

HWY_EXPORT(FlagRow8);
HWY_EXPORT(FlagRow16);

FlagBits::FlagBits(int width, int height)
    : wordsPerRow_((static_cast<std::size_t>(width) + 63) / 64),
      words_(std::make_unique_for_overwrite<std::uint64_t[]>(wordsPerRow_ *
                                                             static_cast<std::size_t>(height))) {
#if defined(ORLENTA_MARK_UNSET_PIXELS)
    // Test builds: flags that detection forgets to write are not zero.
    std::fill_n(words_.get(), wordsPerRow_ * static_cast<std::size_t>(height),
                std::uint64_t{0xA5A5A5A5A5A5A5A5u});
#endif
}

template <typename Sample>
Detector<Sample>::Detector(int width, int abweichung)
    : width_(width),
      active_(width >= 3 && abweichung >= 0 && abweichung < std::numeric_limits<Sample>::max()),
      limit_(static_cast<Sample>(active_ ? abweichung : 0)),
      near_((static_cast<std::size_t>(std::max(width, 0)) + 63) / 64 + 3, 0),
      far_(near_.size(), 0),
      wordsWithFlags_(near_.size()) {}

template <>
int Detector<std::uint8_t>::flagRow(const std::uint8_t* grays, const Copies& copies,
                                    std::uint64_t* words, std::int32_t* xs) {
    return static_cast<int>(HWY_DYNAMIC_DISPATCH(FlagRow8)(
        grays, static_cast<std::size_t>(width_), limit_, copies.to, copies.nextFrom, copies.nextTo,
        near_.data(), far_.data(), wordsWithFlags_.data(), words, xs));
}

template <>
int Detector<std::uint16_t>::flagRow(const std::uint16_t* grays, const Copies& copies,
                                     std::uint64_t* words, std::int32_t* xs) {
    return static_cast<int>(HWY_DYNAMIC_DISPATCH(FlagRow16)(
        grays, static_cast<std::size_t>(width_), limit_, copies.to, copies.nextFrom, copies.nextTo,
        near_.data(), far_.data(), wordsWithFlags_.data(), words, xs));
}

template class Detector<std::uint8_t>;
template class Detector<std::uint16_t>;

}  // namespace orlenta::pixel_errors
#endif  // HWY_ONCE
