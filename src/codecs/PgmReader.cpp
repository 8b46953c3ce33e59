// PGM (portable graymap): "P5" binary or "P2" text, maxval 1 .. 65535.
// The frame's white level is the maxval; binary samples above 255 take two
// bytes, most significant first. Only the first picture of a file is read.

#include <string>

#include "codecs/CodecSupport.h"
#include "codecs/Readers.h"

namespace orlenta {

namespace {

constexpr const char* kNotPgm = "PGM: keine PGM-Datei (P2 oder P5)";
constexpr const char* kBadHeader = "PGM: ungültiger Kopf";
constexpr const char* kBadMaxval = "PGM: der Höchstwert muss zwischen 1 und 65535 liegen";
constexpr const char* kBadSample = "PGM: ungültiger Wert";
constexpr const char* kAboveMaxval = "PGM: ein Wert liegt über dem Höchstwert";

constexpr int kMaxMaxval = 65535;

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

void readBinary(std::span<const std::uint8_t> raster, Bitmap& frame, int maxval) {
    const auto width = static_cast<std::size_t>(frame.width());
    bool above = false;
    if (maxval <= 255) {
        for (int y = 0; y < frame.height(); ++y) {
            const std::uint8_t* in = raster.data() + static_cast<std::size_t>(y) * width;
            std::uint8_t* out = frame.samples<std::uint8_t>(y);
            for (std::size_t x = 0; x < width; ++x) {
                out[x] = in[x];
                above = above || in[x] > maxval;
            }
        }
    } else {
        for (int y = 0; y < frame.height(); ++y) {
            const std::uint8_t* in = raster.data() + static_cast<std::size_t>(y) * 2 * width;
            std::uint16_t* out = frame.samples<std::uint16_t>(y);
            // No exit inside a row: the loop stays branch-free and vectorises.
            unsigned largest = 0;
            for (std::size_t x = 0; x < width; ++x) {
                const auto v = static_cast<std::uint16_t>((in[2 * x] << 8) | in[2 * x + 1]);
                out[x] = v;
                largest = v > largest ? v : largest;
            }
            above = above || static_cast<int>(largest) > maxval;
        }
    }
    if (above) throw LoadError(kAboveMaxval);
}

}  // namespace

Picture decodePgm(std::span<const std::uint8_t> data) {
    if (data.size() < 2 || data[0] != 'P' || (data[1] != '2' && data[1] != '5')) {
        throw LoadError(kNotPgm);
    }
    const bool binary = data[1] == '5';
    Text text(data);
    text.skip(2);
    if (text.position() < data.size() && !isSpace(data[2]) && data[2] != '#') {
        throw LoadError(kNotPgm);
    }
    const std::int64_t width = text.number(kMaxPixelCount, kBadHeader);
    const std::int64_t height = text.number(kMaxPixelCount, kBadHeader);
    codec::checkPictureSize(width, height);
    const std::int64_t maxval = text.number(kMaxMaxval, kBadHeader);
    if (maxval < 1 || maxval > kMaxMaxval) throw LoadError(kBadMaxval);

    const auto count = static_cast<std::size_t>(width * height);
    const std::size_t sampleBytes = maxval > 255 ? 2 : 1;
    // Checked before the frame is taken: a short file costs no pixel memory.
    std::span<const std::uint8_t> raster;
    if (binary) {
        // Exactly one whitespace character ends the header.
        if (text.position() >= data.size()) codec::throwTruncated();
        if (!isSpace(data[text.position()])) throw LoadError(kBadHeader);
        raster = codec::bytesAt(data, text.position() + 1, count * sampleBytes);
    } else if (data.size() - text.position() < 2 * count) {
        // Every number of a text raster takes a digit and a separator before it.
        codec::throwTruncated();
    }

    const auto white = static_cast<int>(maxval);
    Picture picture;
    picture.bitsPerPixel = static_cast<int>(8 * sampleBytes);
    picture.bitmap = Bitmap::forOverwrite(static_cast<int>(width), static_cast<int>(height),
                                          white > 255 ? PixelFormat::Gray16 : PixelFormat::Gray8);
    picture.bitmap.setWhiteLevel(white);
    if (binary) {
        readBinary(raster, picture.bitmap, white);
    } else if (white > 255) {
        readText<std::uint16_t>(text, picture.bitmap, white);
    } else {
        readText<std::uint8_t>(text, picture.bitmap, white);
    }
    return picture;
}

}  // namespace orlenta
