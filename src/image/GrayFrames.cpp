#include "image/GrayFrames.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace orlenta {

namespace {

bool isGrayColour(Colour c) {
    return c == Graufarbe(redOf(c));
}

// Indices past the table's end read as black, a gray.
Colour entryOf(const Bitmap& bitmap, std::size_t index) {
    const std::vector<Colour>& table = bitmap.colourTable();
    return index < table.size() ? table[index] : Colour{0};
}

bool indexedHoldsOnlyGrays(const Bitmap& bitmap) {
    const std::vector<Colour>& table = bitmap.colourTable();
    if (std::all_of(table.begin(), table.end(), isGrayColour)) return true;
    // A colour entry no pixel uses does not make the picture colour. A
    // coloured result shows it in its first rows, mostly: the search ends
    // with the first row that uses one.
    std::array<std::uint8_t, 256> colour{};
    for (std::size_t i = 0; i < colour.size(); ++i)
        colour[i] = isGrayColour(entryOf(bitmap, i)) ? 0 : 1;
    for (int y = 0; y < bitmap.height(); ++y) {
        const std::uint8_t* row = bitmap.row(y);
        unsigned found = 0;
        for (int x = 0; x < bitmap.width(); ++x)
            found |= colour[row[x]];
        if (found != 0) return false;
    }
    return true;
}

bool bgrHoldsOnlyGrays(const Bitmap& bitmap) {
    for (int y = 0; y < bitmap.height(); ++y) {
        const std::uint8_t* p = bitmap.row(y);
        // No exit inside a row: the loop stays branch-free and vectorises.
        unsigned differences = 0;
        for (int x = 0; x < bitmap.width(); ++x, p += 3)
            differences |= static_cast<unsigned>((p[0] ^ p[2]) | (p[1] ^ p[2]));
        if (differences != 0) return false;
    }
    return true;
}

Bitmap grayFromIndexed(const Bitmap& bitmap) {
    std::array<std::uint8_t, 256> sampleOf{};
    bool identity = true;
    for (std::size_t i = 0; i < sampleOf.size(); ++i) {
        sampleOf[i] = redOf(entryOf(bitmap, i));
        identity = identity && sampleOf[i] == i;
    }
    // The indices are the samples: the same bytes, read another way.
    if (identity) return bitmap.withFormat(PixelFormat::Gray8);
    Bitmap frame = Bitmap::forOverwrite(bitmap.width(), bitmap.height(), PixelFormat::Gray8);
    const std::span<const std::uint8_t> in = bitmap.bytes();
    const std::span<std::uint8_t> out = frame.bytes();
    for (std::size_t i = 0; i < in.size(); ++i)
        out[i] = sampleOf[in[i]];
    return frame;
}

// Row y's reds into out; true when every pixel of the row is gray.
bool grayRow(const Bitmap& bitmap, int y, std::uint8_t* out) {
    const std::uint8_t* p = bitmap.row(y);
    // No exit inside a row: the loop stays branch-free and vectorises.
    unsigned differences = 0;
    for (int x = 0; x < bitmap.width(); ++x, p += 3) {
        differences |= static_cast<unsigned>((p[0] ^ p[2]) | (p[1] ^ p[2]));
        out[x] = p[2];
    }
    return differences == 0;
}

// The Gray8 frame of a 24-bit picture whose pixels are all gray, found and
// made in one pass; any other picture as it is. A colour photograph shows
// its colour in the first row mostly, before the frame's memory is taken.
Bitmap grayOrColour(Bitmap bitmap) {
    if (bitmap.isEmpty()) return Bitmap(bitmap.width(), bitmap.height(), PixelFormat::Gray8);
    std::vector<std::uint8_t> first(static_cast<std::size_t>(bitmap.width()));
    if (!grayRow(bitmap, 0, first.data())) return bitmap;
    Bitmap frame = Bitmap::forOverwrite(bitmap.width(), bitmap.height(), PixelFormat::Gray8);
    std::copy(first.begin(), first.end(), frame.samples<std::uint8_t>(0));
    for (int y = 1; y < bitmap.height(); ++y) {
        if (!grayRow(bitmap, y, frame.samples<std::uint8_t>(y))) return bitmap;
    }
    return frame;
}

}  // namespace

bool holdsOnlyGrays(const Bitmap& bitmap) {
    switch (bitmap.format()) {
        case PixelFormat::Gray8:
        case PixelFormat::Gray16:
            return true;
        case PixelFormat::Indexed8:
            return indexedHoldsOnlyGrays(bitmap);
        case PixelFormat::Bgr24:
            return bgrHoldsOnlyGrays(bitmap);
    }
    return false;
}

Bitmap asGrayFrame(Bitmap bitmap) {
    if (bitmap.format() == PixelFormat::Bgr24) return grayOrColour(std::move(bitmap));
    if (bitmap.isGray() || !holdsOnlyGrays(bitmap)) return bitmap;
    return grayFromIndexed(bitmap);
}

Bitmap asWorkingFrame(Bitmap picture) {
    Bitmap frame = asGrayFrame(std::move(picture));
    if (frame.format() == PixelFormat::Indexed8) return frame.toBgr24();
    return frame;
}

Bitmap reducedToEightBits(Bitmap frame) {
    if (!frame.isGray()) return frame;
    const int white = frame.whiteLevel();
    if (frame.format() == PixelFormat::Gray8 && white == kEightBitWhite) return frame;
    std::array<std::uint8_t, 65536> reduced{};
    for (int v = 0; v < static_cast<int>(reduced.size()); ++v)
        reduced[static_cast<std::size_t>(v)] = eightBitGray(std::min(v, white), white);
    Bitmap out = Bitmap::forOverwrite(frame.width(), frame.height(), PixelFormat::Gray8);
    for (int y = 0; y < frame.height(); ++y) {
        std::uint8_t* target = out.samples<std::uint8_t>(y);
        if (frame.format() == PixelFormat::Gray16) {
            const std::uint16_t* source = std::as_const(frame).samples<std::uint16_t>(y);
            for (int x = 0; x < frame.width(); ++x)
                target[x] = reduced[source[x]];
        } else {
            const std::uint8_t* source = std::as_const(frame).samples<std::uint8_t>(y);
            for (int x = 0; x < frame.width(); ++x)
                target[x] = reduced[source[x]];
        }
    }
    return out;
}

}  // namespace orlenta
