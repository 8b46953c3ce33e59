// PGM (portable graymap): "P5" binary or "P2" text, maxval 1 .. 65535.
// The frame's white level is the maxval; binary samples above 255 take two
// bytes, most significant first. Only the first picture of a file is read.

#include <algorithm>
#include <string>
#include <vector>

#include "codecs/CodecSupport.h"
#include "codecs/PgmFileReader.h"
#include "codecs/Readers.h"

namespace orlenta {

namespace {

constexpr const char* kNotPgm = "PGM: keine PGM-Datei (P2 oder P5)";
constexpr const char* kBadHeader = "PGM: ungültiger Kopf";
constexpr const char* kBadMaxval = "PGM: der Höchstwert muss zwischen 1 und 65535 liegen";
constexpr const char* kBadSample = "PGM: ungültiger Wert";
constexpr const char* kAboveMaxval = "PGM: ein Wert liegt über dem Höchstwert";

constexpr int kMaxMaxval = 65535;
// Far more than any header takes, comments and all.
constexpr std::uint64_t kHeadSize = 64 * 1024;

bool isSpace(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isDigit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}

class Text {
  public:
    explicit Text(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t position() const noexcept { return at_; }
    void skip(std::size_t count) noexcept { at_ += count; }

    // Whitespace and comments (from '#' to the end of the line) before a number.
    void skipSpace() {
        while (at_ < data_.size()) {
            if (isSpace(data_[at_])) {
                ++at_;
            } else if (data_[at_] == '#') {
                while (at_ < data_.size() && data_[at_] != '\n' && data_[at_] != '\r')
                    ++at_;
            } else {
                return;
            }
        }
    }

    // A decimal number no larger than limit; limit + 1 stands for any larger one.
    std::int64_t number(std::int64_t limit, const char* whatIfBad) {
        skipSpace();
        if (at_ >= data_.size()) codec::throwTruncated();
        if (!isDigit(data_[at_])) throw LoadError(whatIfBad);
        std::int64_t value = 0;
        while (at_ < data_.size() && isDigit(data_[at_])) {
            value = std::min(value * 10 + (data_[at_] - '0'), limit + 1);
            ++at_;
        }
        if (at_ < data_.size() && !isSpace(data_[at_]) && data_[at_] != '#') {
            throw LoadError(whatIfBad);
        }
        return value;
    }

  private:
    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
};

template <typename Sample>
void readText(Text& text, Bitmap& frame, int maxval) {
    for (int y = 0; y < frame.height(); ++y) {
        Sample* row = frame.samples<Sample>(y);
        for (int x = 0; x < frame.width(); ++x) {
            const std::int64_t v = text.number(kMaxMaxval, kBadSample);
            if (v > maxval) throw LoadError(kAboveMaxval);
            row[x] = static_cast<Sample>(v);
        }
    }
}

// A binary raster put into the frame's rows as the file has it becomes
// samples: two bytes a sample are most significant first in the file.
void samplesFromFileOrder(Bitmap& frame, int maxval) {
    const auto width = static_cast<std::size_t>(frame.width());
    // No exit inside a row: the loops stay branch-free and vectorise.
    unsigned largest = 0;
    for (int y = 0; y < frame.height(); ++y) {
        if (maxval <= 255) {
            const std::uint8_t* row = frame.samples<std::uint8_t>(y);
            for (std::size_t x = 0; x < width; ++x)
                largest = row[x] > largest ? row[x] : largest;
        } else {
            std::uint16_t* row = frame.samples<std::uint16_t>(y);
            for (std::size_t x = 0; x < width; ++x) {
                const auto v = static_cast<std::uint16_t>((row[x] >> 8) | (row[x] << 8));
                row[x] = v;
                largest = v > largest ? v : largest;
            }
        }
    }
    if (static_cast<int>(largest) > maxval) throw LoadError(kAboveMaxval);
}

struct Header {
    bool binary = false;
    int width = 0;
    int height = 0;
    int maxval = 0;
    // Where the raster begins.
    std::size_t rasterStart = 0;

    std::size_t sampleBytes() const noexcept { return maxval > 255 ? 2 : 1; }
    std::size_t rowBytes() const noexcept {
        return static_cast<std::size_t>(width) * sampleBytes();
    }
    std::size_t rasterBytes() const noexcept {
        return rowBytes() * static_cast<std::size_t>(height);
    }
};

// The header, with its text positioned at the first sample of a text raster.
Header headerOf(std::span<const std::uint8_t> data, Text& text) {
    if (data.size() < 2 || data[0] != 'P' || (data[1] != '2' && data[1] != '5')) {
        throw LoadError(kNotPgm);
    }
    Header header;
    header.binary = data[1] == '5';
    text.skip(2);
    if (text.position() < data.size() && !isSpace(data[2]) && data[2] != '#') {
        throw LoadError(kNotPgm);
    }
    const std::int64_t width = text.number(kMaxPixelCount, kBadHeader);
    const std::int64_t height = text.number(kMaxPixelCount, kBadHeader);
    codec::checkPictureSize(width, height);
    const std::int64_t maxval = text.number(kMaxMaxval, kBadHeader);
    if (maxval < 1 || maxval > kMaxMaxval) throw LoadError(kBadMaxval);
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(height);
    header.maxval = static_cast<int>(maxval);
    if (header.binary) {
        // Exactly one whitespace character ends the header.
        if (text.position() >= data.size()) codec::throwTruncated();
        if (!isSpace(data[text.position()])) throw LoadError(kBadHeader);
        header.rasterStart = text.position() + 1;
    }
    return header;
}

Picture emptyPicture(const Header& header) {
    Picture picture;
    picture.bitsPerPixel = static_cast<int>(8 * header.sampleBytes());
    picture.bitmap =
        Bitmap::forOverwrite(header.width, header.height,
                             header.maxval > 255 ? PixelFormat::Gray16 : PixelFormat::Gray8);
    picture.bitmap.setWhiteLevel(header.maxval);
    return picture;
}

}  // namespace

Picture decodePgm(std::span<const std::uint8_t> data) {
    Text text(data);
    const Header header = headerOf(data, text);
    // Checked before the frame is taken: a short file costs no pixel memory.
    std::span<const std::uint8_t> raster;
    const auto count = static_cast<std::size_t>(header.width) * header.height;
    if (header.binary) {
        raster = codec::bytesAt(data, header.rasterStart, header.rasterBytes());
    } else if (data.size() - text.position() < 2 * count) {
        // Every number of a text raster takes a digit and a separator before it.
        codec::throwTruncated();
    }

    Picture picture = emptyPicture(header);
    if (header.binary) {
        std::copy(raster.begin(), raster.end(), picture.bitmap.bytes().begin());
        samplesFromFileOrder(picture.bitmap, header.maxval);
    } else if (header.maxval > 255) {
        readText<std::uint16_t>(text, picture.bitmap, header.maxval);
    } else {
        readText<std::uint8_t>(text, picture.bitmap, header.maxval);
    }
    return picture;
}

namespace codec {

std::optional<Picture> readBinaryPgmFile(const InputFile& in) {
    std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min(in.size(), kHeadSize)));
    in.readAt(0, head);
    Header header;
    try {
        Text text(head);
        header = headerOf(head, text);
    } catch (const LoadError&) {
        if (head.size() == in.size()) throw;
        return std::nullopt;  // perhaps only the head was too short: the whole file decides
    }
    if (!header.binary) return std::nullopt;
    if (in.size() - header.rasterStart < header.rasterBytes()) throwTruncated();

    Picture picture = emptyPicture(header);
    // The frame's rows are packed, as the file's are.
    in.readAt(header.rasterStart, picture.bitmap.bytes());
    samplesFromFileOrder(picture.bitmap, header.maxval);
    return picture;
}

}  // namespace codec

}  // namespace orlenta
