/*
 * Mixes rows and neighbouring pixels, adds rows of samples to sums and tests rows for gray, many
 * lanes at a time. The part between HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE is compiled once
 * for each instruction set; the plain functions at the end pick the one that suits the processor
 * and pass their arguments straight on. The loops take whole vectors first and leave the rest of
 * the row to a scalar loop. No image data is kept between calls. An output must not overlap an
 * input, as the pointers are declared HWY_RESTRICT.
 */
#include "dialogs/ViewLoops.h"

#include <cstring>

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here again for each further instruction set, so the
// path must be found from the include folders and must follow the file when it moves. That include
// has to stay before highway.h.
#define HWY_TARGET_INCLUDE "dialogs/ViewLoops.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

HWY_BEFORE_NAMESPACE();
namespace orlenta::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// The weight runs from 0, which gives a, to 256, which gives b. Adding 128, half of 256, makes the
// shift round to nearest with halves going up: a = 10, b = 20, weight = 64 give 1920 + 1280 + 128
// = 3328, and 3328 >> 8 = 13 for the exact 12.5.
std::uint16_t mixed(std::uint16_t a, std::uint16_t b, std::uint16_t weight) {
    return static_cast<std::uint16_t>((a * (256 - weight) + b * weight + 128) >> 8);
}

// The same formula as mixed, but in 16-bit lanes. It cannot overflow while a and b are at most 255
// and the weight at most 256: the largest sum is 255 * 256 + 128 = 65408. Wider samples would
// wrap.
template <class D>
hn::Vec<D> mixLanes(D d, hn::Vec<D> a, hn::Vec<D> b, hn::Vec<D> weight) {
    const auto keep = hn::Sub(hn::Set(d, 256), weight);
    const auto sum = hn::Add(hn::Mul(a, keep), hn::Mul(b, weight));
    return hn::ShiftRight<8>(hn::Add(sum, hn::Set(d, 128)));
}

void MixRows(const std::uint8_t* HWY_RESTRICT upper, const std::uint8_t* HWY_RESTRICT lower,
             std::uint8_t* HWY_RESTRICT out, std::size_t count, std::uint16_t weight) {
    const hn::ScalableTag<std::uint16_t> d16;
    // d8 has as many lanes as d16, not as many as a full byte vector, so one step reads and writes
    // exactly lanes bytes.
    const hn::Rebind<std::uint8_t, decltype(d16)> d8;
    const hn::Rebind<std::int16_t, decltype(d16)> s16;
    const auto w = hn::Set(d16, weight);
    const std::size_t lanes = hn::Lanes(d16);
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        const auto v = mixLanes(d16, hn::PromoteTo(d16, hn::LoadU(d8, upper + i)),
                                hn::PromoteTo(d16, hn::LoadU(d8, lower + i)), w);
        // DemoteTo saturates signed lanes to bytes. A mix is at most 255, so neither the signed
        // reading nor the saturation changes it.
        hn::StoreU(hn::DemoteTo(d8, hn::BitCast(s16, v)), d8, out + i);
    }
    for (; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(mixed(upper[i], lower[i], weight));
}

// Pixel i of the view mixes the pixel at byte offsets[i] of a mixed row with
// its right neighbour. The taps go anywhere, so each is loaded on its own:
// 128-bit vectors filled lane by lane serve better than gathers, which are
// slow on many processors.
void MixPixelNeighbours(const std::uint8_t* HWY_RESTRICT row,
                        const std::int32_t* HWY_RESTRICT offsets,
                        const std::uint16_t* HWY_RESTRICT weights, std::uint32_t* HWY_RESTRICT out,
                        std::size_t count, int bytesPerPixel) {
    const auto k = static_cast<std::uint8_t>(bytesPerPixel);
    std::size_t i = 0;
#if HWY_TARGET != HWY_SCALAR
    // Two pixels and their neighbours from two loads of 8 bytes, the
    // channels spread to 16-bit lanes by one byte shuffle each.
    const hn::Full128<std::uint8_t> d8;
    const hn::Full64<std::uint8_t> half;
    const hn::Full128<std::uint16_t> d16;
    const hn::Full64<std::uint8_t> narrow;
    const hn::Full128<std::int16_t> s16;
    const hn::Full64<std::uint32_t> d32;
    // An index with its top bit set makes TableLookupBytesOr0 write 0. A Z after each channel's
    // index thus clears the high byte of its 16-bit lane.
    constexpr std::uint8_t Z = 0x80;
    alignas(16) const std::uint8_t first[16] = {0, Z, 1, Z, 2, Z, 3, Z, 8, Z, 9, Z, 10, Z, 11, Z};
    // The neighbour starts k bytes further on in the same 8 loaded bytes: indices 3 to 6 and 11 to
    // 14 for three bytes a pixel, 4 to 7 and 12 to 15 for four. A larger k would reach beyond the
    // half that belongs to the pixel.
    alignas(16) const std::uint8_t second[16] = {k,
                                                 Z,
                                                 static_cast<std::uint8_t>(k + 1),
                                                 Z,
                                                 static_cast<std::uint8_t>(k + 2),
                                                 Z,
                                                 static_cast<std::uint8_t>(k + 3),
                                                 Z,
                                                 static_cast<std::uint8_t>(k + 8),
                                                 Z,
                                                 static_cast<std::uint8_t>(k + 9),
                                                 Z,
                                                 static_cast<std::uint8_t>(k + 10),
                                                 Z,
                                                 static_cast<std::uint8_t>(k + 11),
                                                 Z};
    const auto firstOf = hn::Load(d8, first);
    const auto secondOf = hn::Load(d8, second);
    const auto opaque = hn::Set(d32, 0xFF000000u);
    for (; i + 2 <= count; i += 2) {
        // Combine takes the upper half first, so pixel i lies in bytes 0 to 7 and pixel i + 1 in
        // bytes 8 to 15, matching the order of the weights and of out.
        const auto bytes = hn::Combine(d8, hn::LoadU(half, row + offsets[i + 1]),
                                       hn::LoadU(half, row + offsets[i]));
        const auto a = hn::BitCast(d16, hn::TableLookupBytesOr0(bytes, firstOf));
        const auto b = hn::BitCast(d16, hn::TableLookupBytesOr0(bytes, secondOf));
        const auto v = mixLanes(d16, a, b, hn::LoadU(d16, weights + 4 * i));
        const auto channels = hn::BitCast(d32, hn::DemoteTo(narrow, hn::BitCast(s16, v)));
        // The fourth lane of a pixel holds a mix of whatever follows its three channels; the OR
        // turns it into 0xFF in any case.
        hn::StoreU(hn::Or(channels, opaque), d32, out + i);
    }
#endif
    // Takes the last pixel of an odd count, or all of them on HWY_SCALAR. Only the first of a
    // pixel's four weights is read here, so the weights of its three channels must be equal for
    // both loops to agree.
    for (; i < count; ++i) {
        const std::uint8_t* p = row + offsets[i];
        std::uint32_t pixel = 0xFF000000u;
        for (int c = 0; c < 3; ++c)
            pixel |= std::uint32_t{mixed(p[c], p[c + k], weights[4 * i])} << (8 * c);
        out[i] = pixel;
    }
}

// A gray and its neighbour as one 16-bit lane each, eight lanes filled one
// by one; mixed, widened, and spread to 0xFF000000 | g * 0x010101 by shifts.
void MixGrayNeighbours(const std::uint8_t* HWY_RESTRICT row,
                       const std::int32_t* HWY_RESTRICT offsets,
                       const std::uint16_t* HWY_RESTRICT weights, std::uint32_t* HWY_RESTRICT out,
                       std::size_t count) {
    std::size_t i = 0;
#if HWY_TARGET != HWY_SCALAR
    const hn::Full128<std::uint16_t> d16;
    const hn::Full64<std::uint16_t> half;
    const hn::Full128<std::uint32_t> d32;
    const auto low = hn::Set(d16, 0xFF);
    const auto opaque = hn::Set(d32, 0xFF000000u);
    // Loads a gray and its right neighbour together, with memcpy because the address may be odd.
    // The mask and the shift below expect the gray in the low byte, as little-endian processors
    // place it.
    const auto pairAt = [&](std::size_t j) {
        std::uint16_t pair;
        std::memcpy(&pair, row + offsets[j], sizeof pair);
        return pair;
    };
    // For g = 0x40 this gives 0x40 | 0x4000 | 0x400000 | 0xFF000000 = 0xFF404040. g must fit into
    // a byte, or its copies would overlap.
    const auto spread = [&](hn::Vec<decltype(d32)> g) {
        return hn::Or(hn::Or(g, hn::ShiftLeft<8>(g)), hn::Or(hn::ShiftLeft<16>(g), opaque));
    };
    for (; i + 8 <= count; i += 8) {
        auto pairs = hn::Zero(d16);
        pairs = hn::InsertLane(pairs, 0, pairAt(i));
        pairs = hn::InsertLane(pairs, 1, pairAt(i + 1));
        pairs = hn::InsertLane(pairs, 2, pairAt(i + 2));
        pairs = hn::InsertLane(pairs, 3, pairAt(i + 3));
        pairs = hn::InsertLane(pairs, 4, pairAt(i + 4));
        pairs = hn::InsertLane(pairs, 5, pairAt(i + 5));
        pairs = hn::InsertLane(pairs, 6, pairAt(i + 6));
        pairs = hn::InsertLane(pairs, 7, pairAt(i + 7));
        const auto gray = mixLanes(d16, hn::And(pairs, low), hn::ShiftRight<8>(pairs),
                                   hn::LoadU(d16, weights + i));
        // Eight 16-bit grays become two vectors of four pixels, so each half is widened and stored
        // on its own.
        hn::StoreU(spread(hn::PromoteTo(d32, hn::LowerHalf(half, gray))), d32, out + i);
        hn::StoreU(spread(hn::PromoteTo(d32, hn::UpperHalf(half, gray))), d32, out + i + 4);
    }
#endif
    for (; i < count; ++i) {
        const std::uint8_t* p = row + offsets[i];
        out[i] = 0xFF000000u | std::uint32_t{mixed(p[0], p[1], weights[i])} * 0x010101u;
    }
}

// With first set the sums are overwritten, so they need no clearing before a block. They wrap
// silently beyond 32 bits: 65537 rows of the largest word, 65535, just fit with 4294967295.
template <typename T>
void addSamples(const T* HWY_RESTRICT samples, std::size_t count, std::uint32_t* HWY_RESTRICT sums,
                bool first) {
    const hn::ScalableTag<std::uint32_t> d32;
    const hn::Rebind<T, decltype(d32)> dt;
    const std::size_t lanes = hn::Lanes(d32);
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        const auto v = hn::PromoteTo(d32, hn::LoadU(dt, samples + i));
        hn::StoreU(first ? v : hn::Add(hn::LoadU(d32, sums + i), v), d32, sums + i);
    }
    for (; i < count; ++i)
        sums[i] = first ? samples[i] : sums[i] + samples[i];
}

// HWY_EXPORT takes the name of one plain function, so each sample type has its own wrapper around
// the template.
void AddBytes(const std::uint8_t* HWY_RESTRICT samples, std::size_t count,
              std::uint32_t* HWY_RESTRICT sums, bool first) {
    addSamples(samples, count, sums, first);
}

void AddWords(const std::uint16_t* HWY_RESTRICT samples, std::size_t count,
              std::uint32_t* HWY_RESTRICT sums, bool first) {
    addSamples(samples, count, sums, first);
}

bool IsGrayRow(const std::uint8_t* HWY_RESTRICT bgr, std::size_t pixels) {
    const hn::ScalableTag<std::uint8_t> d;
    const std::size_t lanes = hn::Lanes(d);
    std::size_t i = 0;
    // LoadInterleaved3 reads 3 * lanes bytes and sorts them into one vector per channel. The first
    // vector with a coloured pixel ends the test; a row of no pixels counts as gray.
    for (; i + lanes <= pixels; i += lanes) {
        hn::Vec<decltype(d)> b, g, r;
        hn::LoadInterleaved3(d, bgr + 3 * i, b, g, r);
        if (!hn::AllTrue(d, hn::And(hn::Eq(b, g), hn::Eq(g, r)))) return false;
    }
    for (; i < pixels; ++i) {
        const std::uint8_t* p = bgr + 3 * i;
        if (p[0] != p[2] || p[1] != p[2]) return false;
    }
    return true;
}

}  // namespace
}  // namespace orlenta::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orlenta {

// Each table holds a function's versions for the compiled instruction sets. HWY_ONCE lets this
// part through in one pass only, since the tables and the functions below may be defined just
// once.
HWY_EXPORT(MixRows);
HWY_EXPORT(MixPixelNeighbours);
HWY_EXPORT(MixGrayNeighbours);
HWY_EXPORT(AddBytes);
HWY_EXPORT(AddWords);
HWY_EXPORT(IsGrayRow);

void mixRows(const std::uint8_t* upper, const std::uint8_t* lower, std::uint8_t* out,
             std::size_t count, std::uint16_t weight) {
    HWY_DYNAMIC_DISPATCH(MixRows)(upper, lower, out, count, weight);
}

void mixPixelNeighbours(const std::uint8_t* row, const std::int32_t* offsets,
                        const std::uint16_t* weights, std::uint32_t* out, std::size_t count,
                        int bytesPerPixel) {
    HWY_DYNAMIC_DISPATCH(MixPixelNeighbours)(row, offsets, weights, out, count, bytesPerPixel);
}

void mixGrayNeighbours(const std::uint8_t* row, const std::int32_t* offsets,
                       const std::uint16_t* weights, std::uint32_t* out, std::size_t count) {
    HWY_DYNAMIC_DISPATCH(MixGrayNeighbours)(row, offsets, weights, out, count);
}

void addToSums(const std::uint8_t* samples, std::size_t count, std::uint32_t* sums, bool first) {
    HWY_DYNAMIC_DISPATCH(AddBytes)(samples, count, sums, first);
}

void addToSums(const std::uint16_t* samples, std::size_t count, std::uint32_t* sums, bool first) {
    HWY_DYNAMIC_DISPATCH(AddWords)(samples, count, sums, first);
}

bool isGrayRow(const std::uint8_t* bgr, std::size_t pixels) {
    return HWY_DYNAMIC_DISPATCH(IsGrayRow)(bgr, pixels);
}

}  // namespace orlenta
#endif
