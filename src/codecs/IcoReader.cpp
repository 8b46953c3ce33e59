/*
 * Picks the best image of an icon or cursor file and decodes it. Each directory entry serves only
 * to locate its image; rankOf then reads size and depth from the image's own header, and nothing
 * is decoded until the winner is known. PNG images go to decodePng, all others are taken for a DIB
 * without a file header.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>

#include "codecs/CodecSupport.h"
#include "codecs/DibReader.h"
#include "codecs/Readers.h"

namespace orlenta {

namespace {

constexpr std::size_t kDirectorySize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t readBigEndian32(std::span<const std::uint8_t> data, std::size_t at) {
    const auto b = codec::bytesAt(data, at, 4);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           b[3];
}

bool isPng(std::span<const std::uint8_t> image) {
    return image.size() >= kPngSignature.size() &&
           std::equal(kPngSignature.begin(), kPngSignature.end(), image.begin());
}

// What the largest image is chosen by: pixels, then bits per pixel. Taken
// from the image itself, as directories often state 0 or wrong values.
struct ImageRank {
    std::int64_t pixels = 0;
    int bitsPerPixel = 0;

    friend bool operator<(const ImageRank& a, const ImageRank& b) {
        // 32 x 32 with 32 bits beats the same size with 8 bits, but 48 x 48 with 4 bits beats
        // both.
        return std::tie(a.pixels, a.bitsPerPixel) < std::tie(b.pixels, b.bitsPerPixel);
    }
};

// A side beyond any readable picture is cut, so that the product cannot overflow.
std::int64_t sideOf(std::int64_t stated) {
    // One above the limit is enough to rank an oversized side beyond it.
    return std::clamp<std::int64_t>(stated, 0, kMaxPixelCount + 1);
}

ImageRank rankOf(std::span<const std::uint8_t> image) {
    if (isPng(image)) {
        // IHDR is the first chunk: width, height, bit depth, colour type.
        const std::int64_t width = sideOf(readBigEndian32(image, 16));
        // The 8 signature bytes and the chunk's length and type take 16 bytes, so the width lies
        // at 16 and the height at 20.
        const std::int64_t height = sideOf(readBigEndian32(image, 20));
        const int depth = codec::readU8(image, 24);
        // Channels by PNG colour type; 0 stands for the undefined types 1 and 5. Type 6 at depth 8
        // gives 4 * 8 = 32 bits.
        constexpr std::array<int, 7> kChannels = {1, 0, 3, 1, 2, 0, 4};
        const std::uint8_t colourType = codec::readU8(image, 25);
        const int channels = colourType < kChannels.size() ? kChannels[colourType] : 0;
        return {width * height, depth * channels};
    }
    if (codec::readU32(image, 0) == 12) {
        // The stated height covers colour and mask rows, so 64 counts as 32.
        return {std::int64_t{codec::readU16(image, 4)} * (codec::readU16(image, 6) / 2),
                codec::readU16(image, 10)};
    }
    const std::int64_t width = sideOf(codec::readI32(image, 4));
    const std::int64_t height = sideOf(std::int64_t{codec::readI32(image, 8)} / 2);
    return {width * height, codec::readU16(image, 14)};
}

}  // namespace

Picture decodeIco(std::span<const std::uint8_t> data) {
    // 1 stands for icons, 2 for cursors.
    const std::uint16_t type = codec::readU16(data, 2);
    if (codec::readU16(data, 0) != 0 || (type != 1 && type != 2)) {
        throw LoadError("Keine Symboldatei");
    }
    const std::size_t count = codec::readU16(data, 4);
    if (count == 0) throw LoadError("Die Symboldatei enthält kein Bild");

    std::span<const std::uint8_t> best;
    ImageRank bestRank;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kDirectorySize + i * kEntrySize;
        // An entry that points outside the file fails the whole file, even when other images are
        // intact.
        const auto image =
            codec::bytesAt(data, codec::readU32(data, entry + 12), codec::readU32(data, entry + 8));
        const ImageRank rank = rankOf(image);
        // The first image is taken whatever its rank, so best is set after the loop. On a tie the
        // earlier image stays.
        if (best.empty() || bestRank < rank) {
            best = image;
            bestRank = rank;
        }
    }
    if (isPng(best)) return decodePng(best);
    // With the height halved only the colour rows are decoded; the mask rows are left unread.
    return codec::decodeDib(best, std::nullopt, codec::DibHeight::Halved);
}

}  // namespace orlenta
