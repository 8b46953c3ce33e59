#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/CodecSupport.h"
#include "codecs/GifSupport.h"
#include "codecs/Readers.h"

namespace orlenta {

namespace {

// position never passes the end of data, so the remaining size computed from the two cannot wrap.
struct MemorySource {
    std::span<const std::uint8_t> data;
    std::size_t position = 0;
};

// At the end of the data it returns fewer bytes than wanted, which giflib takes as a read error.
int readFromMemory(GifFileType* gif, GifByteType* out, int wanted) {
    auto* source = static_cast<MemorySource*>(gif->UserData);
    const std::size_t count = std::min<std::size_t>(
        wanted > 0 ? static_cast<std::size_t>(wanted) : 0, source->data.size() - source->position);
    std::memcpy(out, source->data.data() + source->position, count);
    source->position += count;
    return static_cast<int>(count);
}

[[noreturn]] void fail(int error) {
    // GifErrorString returns null for codes it does not know.
    const char* text = GifErrorString(error);
    throw LoadError(std::string("GIF: ") + (text ? text : "Fehler " + std::to_string(error)));
}

void skipExtension(GifFileType* gif) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) fail(gif->Error);
    // A null block marks the end of the extension. All its blocks have to be consumed, or the next
    // record type would be read from the middle of it.
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) fail(gif->Error);
    }
}

// The order in which an interlaced frame stores its rows.
std::vector<int> frameRowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) {
            order.push_back(y);
        }
        return order;
    }
    constexpr std::array<int, 4> kStart = {0, 4, 2, 1};
    constexpr std::array<int, 4> kStep = {8, 8, 4, 2};
    // Ten rows come in the order 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    for (std::size_t pass = 0; pass < kStart.size(); ++pass) {
        for (int y = kStart[pass]; y < height; y += kStep[pass]) {
            order.push_back(y);
        }
    }
    return order;
}

// The background index names a colour of the global colour table, also when
// the frame brings a table of its own: that colour's entry in the frame's
// table, added to it where it is missing and there is room (a full table
// takes its nearest entry). Without a global table the index is kept.
std::uint8_t backgroundIndex(const GifFileType* gif, const ColorMapObject* frameMap,
                             std::vector<Colour>& table) {
    const int index = gif->SBackGroundColor;
    const ColorMapObject* global = gif->SColorMap;
    if (global == nullptr || frameMap == global) return static_cast<std::uint8_t>(index);
    Colour colour = 0;
    if (index >= 0 && index < global->ColorCount) {
        const GifColorType& c = global->Colors[index];
        colour = rgbColour(c.Red, c.Green, c.Blue);
    }
    const auto found = std::find(table.begin(), table.end(), colour);
    if (found != table.end()) return static_cast<std::uint8_t>(found - table.begin());
    if (table.size() < 256) {
        table.push_back(colour);
        return static_cast<std::uint8_t>(table.size() - 1);
    }
    return nearestIndex(table, colour);
}

// The first frame on a canvas of the logical screen, filled with the
// background index; the frame is clipped to the canvas.
Picture readFirstFrame(GifFileType* gif) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) fail(gif->Error);
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (map == nullptr) throw LoadError("GIF ohne Farbtabelle");
    if (frame.Width <= 0 || frame.Height <= 0) throw LoadError("GIF-Bild ohne Pixel");
    // Some writers leave the screen size 0; the frame then makes the canvas.
    const bool noScreen = gif->SWidth <= 0 || gif->SHeight <= 0;
    const int canvasWidth = noScreen ? frame.Left + frame.Width : gif->SWidth;
    const int canvasHeight = noScreen ? frame.Top + frame.Height : gif->SHeight;
    codec::checkPictureSize(canvasWidth, canvasHeight);

    std::vector<Colour> table;
    const int entries = std::clamp(map->ColorCount, 0, 256);
    for (int i = 0; i < entries; ++i) {
        const GifColorType& c = map->Colors[i];
        table.push_back(rgbColour(c.Red, c.Green, c.Blue));
    }
    const std::uint8_t background = backgroundIndex(gif, map, table);

    Picture picture;
    picture.bitsPerPixel = map->BitsPerPixel;
    picture.bitmap = Bitmap(canvasWidth, canvasHeight, PixelFormat::Indexed8);
    std::fill(picture.bitmap.bytes().begin(), picture.bitmap.bytes().end(), background);

    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    // Offsets are unsigned 16-bit numbers in the file, so only the right and
    // bottom edges clip.
    const int visible = std::clamp(canvasWidth - frame.Left, 0, frame.Width);
    for (const int frameRow : frameRowOrder(frame.Height, frame.Interlace)) {
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) fail(gif->Error);
        const int y = frame.Top + frameRow;
        if (y >= canvasHeight || visible == 0) continue;
        std::copy_n(line.begin(), visible, picture.bitmap.row(y) + frame.Left);
    }

    picture.bitmap.setColourTable(std::move(table));
    return picture;
}

}  // namespace

Picture decodeGif(std::span<const std::uint8_t> data) {
    MemorySource source{data};
    int error = 0;
    // giflib keeps the address of source, which is declared first and so outlives the handle.
    const codec::GifDecoder gif(DGifOpen(&source, readFromMemory, &error));
    if (!gif) fail(error);
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) fail(gif->Error);
        switch (record) {
            case IMAGE_DESC_RECORD_TYPE:
                return readFirstFrame(gif.get());
            case EXTENSION_RECORD_TYPE:
                skipExtension(gif.get());
                break;
            default:
                // The end of the file came before any image.
                throw LoadError("GIF ohne Bild");
        }
    }
}

}  // namespace orlenta
