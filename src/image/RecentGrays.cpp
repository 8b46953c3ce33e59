#include "image/RecentGrays.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "image/Avx2Target.h"
#include "image/CpuFeatures.h"
#include "image/RawPixels.h"

namespace orlenta::pixel_errors {
namespace {

using Byte = std::uint8_t;
using Word = std::uint64_t;

void takeOutBaseline(const Word* words, int width, const Byte* from, Byte* grays, Byte* flagged) {
    if (from != grays) std::copy(from, from + width, grays);
    std::fill(flagged, flagged + width, Byte{0});
    for (std::size_t k = 0; 64 * k < static_cast<std::size_t>(width); ++k) {
        for (Word bits = words[k]; bits != 0; bits &= bits - 1) {
            const std::size_t x = 64 * k + static_cast<std::size_t>(std::countr_zero(bits));
            grays[x] = 0;
            flagged[x] = 1;
        }
    }
}

#if defined(ORLENTA_HAVE_AVX2_CODE)
// 32 flag bits at a time spread to 32 bytes: byte i tests bit i. Whole
// blocks, into the room after the width, where the flags are 0.
ORLENTA_AVX2 void takeOutAvx2(const Word* words, int width, const Byte* from, Byte* grays,
                              Byte* flagged) {
    const __m256i byteOfBit = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,  //
                                               2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i bitOfByte = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201u));
    const auto* bytes = reinterpret_cast<const Byte*>(words);
    for (int x = 0; x < width; x += 32) {
        std::uint32_t bits;
        std::memcpy(&bits, bytes + x / 8, sizeof bits);
        const __m256i spread =
            _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bits)), byteOfBit);
        const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bitOfByte), bitOfByte);
        const __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(grays + x), _mm256_andnot_si256(set, g));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(flagged + x),
                            _mm256_and_si256(set, _mm256_set1_epi8(1)));
    }
}
#endif

// grays = from with 0 at each flagged pixel; flagged = 1 there, else 0.
// from may be grays.
void takeOut(const Word* words, int width, const Byte* from, Byte* grays, Byte* flagged) {
#if defined(ORLENTA_HAVE_AVX2_CODE)
    // The blocks read whole 32-bit halves of the flag words.
    if (cpu::hasAvx2()) {
        takeOutAvx2(words, width, from, grays, flagged);
        return;
    }
#endif
    takeOutBaseline(words, width, from, grays, flagged);
}

}  // namespace

RecentGrays::RecentGrays(const Bitmap& image, const FlagBits& flags, int capacity)
    : image_(image),
      flags_(flags),
      rowSize_(grayRowSize(image.width())),
      capacity_(capacity),
      grays_(rowSize_ * static_cast<std::size_t>(capacity), 0),
      flagged_(grays_.size(), 0),
      fetchedGrays_(rowSize_, 0),
      fetchedFlags_(rowSize_, 0) {}

void RecentGrays::take(int y, const std::uint8_t* grays) {
    newest_ = y;
    newestSlot_ = newestSlot_ + 1 == capacity_ ? 0 : newestSlot_ + 1;
    const std::size_t offset = slotOffset(y);
    takeOut(flags_.rowWords(y), image_.width(), grays, grays_.data() + offset,
            flagged_.data() + offset);
}

void RecentGrays::fetch(int y) {
    if (fetched_ == y) return;
    gatherGrays(image_.row(y), image_.width(), fetchedGrays_.data());
    takeOut(flags_.rowWords(y), image_.width(), fetchedGrays_.data(), fetchedGrays_.data(),
            fetchedFlags_.data());
    fetched_ = y;
}

}  // namespace orlenta::pixel_errors
