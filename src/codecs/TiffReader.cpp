// TIFF through libtiff. Gray samples keep their depth (white level
// 2^bits - 1, or the MaxSampleValue tag where it is smaller and no sample
// lies above it); palette and colour pictures become Indexed8 or Bgr24 with
// 8 bits a channel; every picture stands as its orientation tag says.

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codecs/CodecSupport.h"
#include "codecs/Readers.h"
#include "codecs/ScaledSamples.h"
#include "codecs/TiffRows.h"
#include "codecs/TiffSupport.h"

namespace orlenta {

namespace {

using codec::Placement;
using codec::StoredLayout;
using codec::StoredPixels;
using codec::TiffMemory;

// A message recorded in memory goes before the fallback, since it tells more about the cause.
[[noreturn]] void fail(const TiffMemory& memory, const char* fallback) {
    throw LoadError(std::string("TIFF: ") +
                    (memory.message.text[0] ? memory.message.text : fallback));
}

// The tags that decide which reader runs and how it unpacks samples, gathered once by infoOf. The
// initial values stand wherever a tag cannot be read; a width or height left at 0 is for
// checkPictureSize to judge.
struct TiffInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bits = 1;
    int samplesPerPixel = 1;
    int photometric = PHOTOMETRIC_MINISBLACK;
    bool separatePlanes = false;
    int sampleFormat = SAMPLEFORMAT_UINT;
    int orientation = ORIENTATION_TOPLEFT;
    int inkSet = INKSET_CMYK;
    // Empty when the file has no such tag, which whiteLevelTag must tell apart from a tag with a
    // value.
    std::optional<int> maxSampleValue;

    // The limit of 32 bits matches the 32-bit values the samples are unpacked into, and the lower
    // limit keeps shifts by bits - 1 valid. Samples of undefined format are treated as unsigned.
    bool integers() const {
        return (sampleFormat == SAMPLEFORMAT_UINT || sampleFormat == SAMPLEFORMAT_INT ||
                sampleFormat == SAMPLEFORMAT_VOID) &&
               bits >= 1 && bits <= 32;
    }
    bool floats() const {
        return sampleFormat == SAMPLEFORMAT_IEEEFP && (bits == 32 || bits == 64);
    }
    bool gray() const {
        return photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    }
    // With separate planes each plane holds one sample per pixel, so the step from pixel to pixel
    // is 1 whatever the pixel's sample count.
    StoredLayout stored() const {
        return {width, height, bits, separatePlanes ? 1 : samplesPerPixel};
    }
};

// Both come from the file: their product can pass the range of int.
int bitsPerPixelOf(const TiffInfo& info) {
    // Both tags are 16 bits wide, so the product can reach 65535 * 65535 = 4294836225, twice what
    // an int holds.
    const std::int64_t bits = std::int64_t{info.bits} * info.samplesPerPixel;
    if (bits > std::numeric_limits<int>::max()) throw LoadError("TIFF: zu viele Bits je Pixel");
    return static_cast<int>(bits);
}

TiffInfo infoOf(TIFF* tif) {
    TiffInfo info;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &info.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &info.height);
    // libtiff stores these tags through a pointer to a 16-bit integer. The fields of TiffInfo are
    // int, so each value has to pass through this variable; a pointer to the field itself would
    // have the wrong type.
    std::uint16_t value = 0;
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &value)) info.bits = value;
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &value)) info.samplesPerPixel = value;
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &value)) {
        info.photometric = value;
    } else {
        // What libtiff guesses too.
        info.photometric = info.samplesPerPixel >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    }
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &value)) {
        info.separatePlanes = value == PLANARCONFIG_SEPARATE;
    }
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &value)) info.sampleFormat = value;
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &value)) info.orientation = value;
    // Values outside the eight defined orientations are read as top left, so placementFor gets
    // only defined ones.
    if (info.orientation < ORIENTATION_TOPLEFT || info.orientation > ORIENTATION_LEFTBOT) {
        info.orientation = ORIENTATION_TOPLEFT;
    }
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &value)) info.inkSet = value;
    // Asked for without a default, so that an absent tag leaves the optional empty.
    if (TIFFGetField(tif, TIFFTAG_MAXSAMPLEVALUE, &value)) info.maxSampleValue = value;
    return info;
}

// Each stored pixel's first sample in the plane, as an unsigned number
// (signed samples moved up by half their range), with where it goes.
template <typename Use>
void forEachFirstSample(TIFF* tif, const TiffMemory& memory, const TiffInfo& info,
                        const Placement& place, Use&& use) {
    const StoredLayout layout = info.stored();
    const auto step = static_cast<std::size_t>(layout.samplesInPlane);
    // Flipping the top bit adds half the range: for signed 16-bit samples the mask is 0x8000,
    // which turns -32768 into 0, -1 into 32767 and 0 into 32768. The order of the values is kept.
    // The shift needs 1 to 32 bits, which callers make sure of through integers().
    const std::uint32_t flip =
        info.sampleFormat == SAMPLEFORMAT_INT ? std::uint32_t{1} << (info.bits - 1) : 0;
    std::vector<std::uint32_t> values;
    codec::forEachStoredRun(tif, memory, layout, 0, [&](const StoredPixels& run) {
        values.resize(run.count);
        // The choice begins at sample 0 and advances by step, so further samples of a pixel, such
        // as alpha, are passed over.
        codec::unpackSamples(run.bytes, {run.count, 0, step}, info.bits, values.data());
        for (std::uint32_t i = 0; i < run.count; ++i)
            use(place.at(run.x + i, run.y), values[i] ^ flip);
    });
}

// Reversing the table shows min-is-white data correctly while the stored indices stay untouched;
// for 1 bit, index 0 becomes white and 1 black.
std::vector<Colour> grayTable(int levels, bool minIsWhite) {
    std::vector<Colour> table = codec::grayColourTable(levels);
    if (minIsWhite) std::reverse(table.begin(), table.end());
    return table;
}

template <typename Sample>
void invert(Bitmap& frame) {
    // The white level must be set before this runs, and no sample may lie above it, or the
    // subtraction would go below zero and wrap. With white 1023, a sample of 23 becomes 1000.
    const int white = frame.whiteLevel();
    for (int y = 0; y < frame.height(); ++y) {
        Sample* row = frame.samples<Sample>(y);
        for (int x = 0; x < frame.width(); ++x)
            row[x] = static_cast<Sample>(white - row[x]);
    }
}

// The MaxSampleValue tag gives the white level where it lies below the
// depth's largest value and no sample goes above it.
std::optional<int> whiteLevelTag(const TiffInfo& info, std::uint32_t largest) {
    const int full = (1 << info.bits) - 1;
    if (!info.maxSampleValue || info.bits > 16) return std::nullopt;
    const int tag = *info.maxSampleValue;
    // For 16-bit data with tag 4095, a largest sample of 4000 gives white level 4095, while one of
    // 5000 gives none and the caller uses the full range. A tag equal to the full range adds
    // nothing and is dropped as well.
    if (tag < 1 || tag >= full || largest > static_cast<std::uint32_t>(tag)) return std::nullopt;
    return tag;
}

// Up to 8 bits: Indexed8 with grays, as before frames kept their depth,
// unless the MaxSampleValue tag makes a white level of its own.
Picture readSmallGray(TIFF* tif, const TiffMemory& memory, const TiffInfo& info) {
    const Placement place = codec::placementFor(info.orientation, info.width, info.height);
    Bitmap bitmap = Bitmap::forOverwrite(place.width, place.height, PixelFormat::Indexed8);
    // The index passed to the lambda counts pixels over the whole frame, with rows following one
    // another without gaps, and already accounts for the orientation.
    std::uint8_t* out = bitmap.bytes().data();
    std::uint32_t largest = 0;
    forEachFirstSample(tif, memory, info, place, [&](std::ptrdiff_t at, std::uint32_t v) {
        out[at] = static_cast<std::uint8_t>(v);
        // The largest sample is gathered on the way, because the tag can be judged only once every
        // sample has been seen.
        largest = std::max(largest, v);
    });
    const bool minIsWhite = info.photometric == PHOTOMETRIC_MINISWHITE;
    Picture picture;
    picture.bitsPerPixel = bitsPerPixelOf(info);
    if (const std::optional<int> white = whiteLevelTag(info, largest)) {
        picture.bitmap = bitmap.withFormat(PixelFormat::Gray8);
        picture.bitmap.setWhiteLevel(*white);
        // This frame gets no reversed table, so the samples themselves have to be turned round.
        if (minIsWhite) invert<std::uint8_t>(picture.bitmap);
        return picture;
    }
    // 2^bits entries cover every value a sample can have: 4-bit data gets 16 grays.
    bitmap.setColourTable(grayTable(1 << info.bits, minIsWhite));
    picture.bitmap = std::move(bitmap);
    return picture;
}

// 9 to 32 bits: Gray16; beyond 16 bits rounded to 16.
Picture readDeepGray(TIFF* tif, const TiffMemory& memory, const TiffInfo& info) {
    const Placement place = codec::placementFor(info.orientation, info.width, info.height);
    Picture picture;
    picture.bitsPerPixel = bitsPerPixelOf(info);
    picture.bitmap = Bitmap::forOverwrite(place.width, place.height, PixelFormat::Gray16);
    auto* out = reinterpret_cast<std::uint16_t*>(picture.bitmap.bytes().data());
    std::uint32_t largest = 0;
    if (info.bits <= 16) {
        forEachFirstSample(tif, memory, info, place, [&](std::ptrdiff_t at, std::uint32_t v) {
            out[at] = static_cast<std::uint16_t>(v);
            largest = std::max(largest, v);
        });
        // Without a usable tag the white level is the depth's largest value, 4095 for 12 bits.
        picture.bitmap.setWhiteLevel(whiteLevelTag(info, largest).value_or((1 << info.bits) - 1));
    } else {
        // Integer form of round(v * 65535 / full), computed in 64 bits because v * 131070 does not
        // fit in 32. For 24 bits full is 16777215, so 8388608 becomes 32768 and full itself
        // becomes 65535.
        const std::uint64_t full = (std::uint64_t{1} << info.bits) - 1;
        forEachFirstSample(tif, memory, info, place, [&](std::ptrdiff_t at, std::uint32_t v) {
            out[at] =
                static_cast<std::uint16_t>((std::uint64_t{v} * 2 * 65535 + full) / (2 * full));
        });
        picture.note = codec::reducedToSixteenBitsNote(info.bits);
    }
    if (info.sampleFormat == SAMPLEFORMAT_INT) {
        // The shift is named before the rounding because the samples go through them in that
        // order. At 32 bits it is 2147483648, too large for an int, hence the 64-bit shift.
        const std::string shifted = codec::signedShiftNote(std::int64_t{1} << (info.bits - 1));
        picture.note = picture.note.empty() ? shifted : shifted + ", " + picture.note;
    }
    // Comes last, since inverting needs the final samples and the white level they are measured
    // against.
    if (info.photometric == PHOTOMETRIC_MINISWHITE) invert<std::uint16_t>(picture.bitmap);
    return picture;
}

// Floating point: scaled to Gray16 by the rule of ScaledSamples.h.
template <typename Stored>
Picture readFloatGray(TIFF* tif, const TiffMemory& memory, const TiffInfo& info) {
    const Placement place = codec::placementFor(info.orientation, info.width, info.height);
    const std::size_t count = std::size_t{info.width} * info.height;
    // All values are kept until the last one has been read, because the scale depends on the range
    // of the whole picture. Stored is float for 32-bit files, which takes half the memory that
    // doubles would.
    const auto values = std::make_unique_for_overwrite<Stored[]>(count);
    const StoredLayout layout = info.stored();
    const auto step = static_cast<std::size_t>(layout.samplesInPlane);
    std::vector<double> run;
    codec::RangeFinder range;
    codec::forEachStoredRun(tif, memory, layout, 0, [&](const StoredPixels& pixels) {
        run.resize(pixels.count);
        codec::unpackFloatSamples(pixels.bytes, {pixels.count, 0, step}, info.bits, run.data());
        for (std::uint32_t i = 0; i < pixels.count; ++i) {
            const double v = run[i];
            range.add(v);
            // Values go straight to their final place, so the second pass can run through both
            // arrays in plain order.
            values[static_cast<std::size_t>(place.at(pixels.x + i, pixels.y))] =
                static_cast<Stored>(v);
        }
    });
    // Values from 0.2 to 0.8 still get the range 0 to 1, so 0.2 becomes 13107 and not black;
    // values from -5 to 20 are stretched over that whole range.
    const codec::ValueRange scale = range.floatRange();
    const codec::SixteenBitScale toSample(scale);
    Picture picture;
    picture.bitsPerPixel = bitsPerPixelOf(info);
    picture.bitmap = Bitmap::forOverwrite(place.width, place.height, PixelFormat::Gray16);
    auto* out = reinterpret_cast<std::uint16_t*>(picture.bitmap.bytes().data());
    for (std::size_t i = 0; i < count; ++i)
        out[i] = toSample(values[i]);
    // Inverted only after scaling, so the note below gives the range as stored in the file.
    if (info.photometric == PHOTOMETRIC_MINISWHITE) invert<std::uint16_t>(picture.bitmap);
    picture.note = codec::floatScaleNote(scale);
    return picture;
}

// Some writers store 8-bit values where 16-bit ones belong.
std::vector<Colour> paletteOf(TIFF* tif, int bits) {
    std::uint16_t* red = nullptr;
    std::uint16_t* green = nullptr;
    std::uint16_t* blue = nullptr;
    // The three arrays belong to libtiff and must not be freed here; they are read only while tif
    // is open.
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) {
        throw LoadError("TIFF: Palette fehlt");
    }
    const std::size_t entries = std::size_t{1} << bits;
    // A single value of 256 or more marks the whole palette as 16-bit, since the two kinds cannot
    // be told apart entry by entry.
    bool eightBit = true;
    for (std::size_t i = 0; i < entries; ++i) {
        eightBit = eightBit && red[i] < 256 && green[i] < 256 && blue[i] < 256;
    }
    // A 16-bit entry of 0xFF00 gives 255 by its high byte; in an 8-bit palette, 255 is kept as it
    // is. Shifting the latter would turn every colour black.
    const int shift = eightBit ? 0 : 8;
    std::vector<Colour> table(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        table[i] = rgbColour(static_cast<std::uint8_t>(red[i] >> shift),
                             static_cast<std::uint8_t>(green[i] >> shift),
                             static_cast<std::uint8_t>(blue[i] >> shift));
    }
    return table;
}

// Up to 8 bits Indexed8 with the palette, up to 16 bits Bgr24.
Picture readPalette(TIFF* tif, const TiffMemory& memory, const TiffInfo& info) {
    const Placement place = codec::placementFor(info.orientation, info.width, info.height);
    // Fetched before any pixel memory is taken, so a file without a palette fails early.
    std::vector<Colour> table = paletteOf(tif, info.bits);
    Picture picture;
    picture.bitsPerPixel = bitsPerPixelOf(info);
    if (info.bits <= 8) {
        picture.bitmap = Bitmap::forOverwrite(place.width, place.height, PixelFormat::Indexed8);
        std::uint8_t* out = picture.bitmap.bytes().data();
        forEachFirstSample(tif, memory, info, place, [&](std::ptrdiff_t at, std::uint32_t v) {
            out[at] = static_cast<std::uint8_t>(v);
        });
        picture.bitmap.setColourTable(std::move(table));
        return picture;
    }
    picture.bitmap = Bitmap::forOverwrite(place.width, place.height);
    std::uint8_t* out = picture.bitmap.bytes().data();
    forEachFirstSample(tif, memory, info, place, [&](std::ptrdiff_t at, std::uint32_t v) {
        // A sample of info.bits bits is always below the table's 2^bits entries, so the index
        // needs no check.
        const Colour c = table[v];
        std::uint8_t* p = out + 3 * at;
        p[0] = blueOf(c);
        p[1] = greenOf(c);
        p[2] = redOf(c);
    });
    return picture;
}

// One sample of any depth as 8 bits: round(v * 255 / largest); floating
// point from [0, 1], clamped.
class EightBitSample {
  public:
    // Only the integer overload uses these two members. For floating point they are set to 1 and
    // 0, which also avoids a shift by 64 bits.
    explicit EightBitSample(const TiffInfo& info)
        : largest_(info.integers() ? (std::uint64_t{1} << info.bits) - 1 : 1),
          flip_(info.sampleFormat == SAMPLEFORMAT_INT ? std::uint32_t{1} << (info.bits - 1) : 0) {}

    std::uint8_t operator()(std::uint32_t v) const noexcept {
        // For 8 bits the formula below would give the same value, so the division is spared.
        if (largest_ == 255) return static_cast<std::uint8_t>(v ^ flip_);
        // 510 is twice 255, and adding largest_ before dividing by twice largest_ rounds to the
        // nearest value: at 16 bits, 32768 gives 16777215 / 131070, so 128.
        return static_cast<std::uint8_t>((std::uint64_t{v ^ flip_} * 510 + largest_) /
                                         (2 * largest_));
    }
    std::uint8_t operator()(double v) const noexcept {
        // Written as a negation so that NaN gives 0 too.
        if (!(v > 0)) return 0;
        if (v >= 1) return 255;
        return static_cast<std::uint8_t>(v * 255 + 0.5);
    }

  private:
    std::uint64_t largest_;
    std::uint32_t flip_;
};

// RGB and CMYK as Bgr24: each sample made 8 bits, then for CMYK the colour
// libtiff gives it (each of red, green, blue (255 - K) * (255 - ink) / 255).
Picture readColour(TIFF* tif, const TiffMemory& memory, const TiffInfo& info) {
    const Placement place = codec::placementFor(info.orientation, info.width, info.height);
    const bool cmyk = info.photometric == PHOTOMETRIC_SEPARATED;
    // Samples beyond these, such as alpha, are never unpacked.
    const int used = cmyk ? 4 : 3;
    Picture picture;
    picture.bitsPerPixel = bitsPerPixelOf(info);
    picture.bitmap = Bitmap::forOverwrite(place.width, place.height);
    std::uint8_t* out = picture.bitmap.bytes().data();
    // Stores one 8-bit sample. Samples 0 to 2 fill the pixel from its last byte to its first,
    // because the frame keeps blue, green, red. For CMYK these bytes hold the inks until sample 3
    // arrives and turns all three into colours in place, so black must come last for every pixel.
    const auto put = [&](std::ptrdiff_t at, int sample, std::uint8_t v) {
        std::uint8_t* p = out + 3 * at;
        if (sample < 3) {
            p[2 - sample] = v;
            return;
        }
        // With cyan 255, magenta and yellow 0 and black 55, k is 200: red becomes 0, green and
        // blue 200.
        const int k = 255 - v;
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<std::uint8_t>(k * (255 - p[c]) / 255);
    };
    const EightBitSample eightBits(info);
    const StoredLayout layout = info.stored();
    const auto step = static_cast<std::size_t>(layout.samplesInPlane);
    // Separate planes are read one after another with one sample per run; interleaved data is a
    // single plane whose runs hold all samples. Either way black is handled after the three inks.
    const int planes = info.separatePlanes ? used : 1;
    const int perRun = info.separatePlanes ? 1 : used;
    std::vector<std::uint32_t> values;
    std::vector<double> floats;
    for (int plane = 0; plane < planes; ++plane) {
        codec::forEachStoredRun(tif, memory, layout, plane, [&](const StoredPixels& run) {
            // The loop over samples lies outside the loop over pixels, so the run is finished for
            // one sample before the next begins, as put needs for black.
            for (int s = 0; s < perRun; ++s) {
                const codec::SampleChoice choice{run.count, static_cast<std::size_t>(s), step};
                if (info.floats()) {
                    floats.resize(run.count);
                    codec::unpackFloatSamples(run.bytes, choice, info.bits, floats.data());
                } else {
                    values.resize(run.count);
                    codec::unpackSamples(run.bytes, choice, info.bits, values.data());
                }
                for (std::uint32_t i = 0; i < run.count; ++i) {
                    // One of plane and s is always 0, so their sum is the sample's number in both
                    // layouts. The type of the value picks the overload of EightBitSample.
                    put(place.at(run.x + i, run.y), plane + s,
                        info.floats() ? eightBits(floats[i]) : eightBits(values[i]));
                }
            }
        });
    }
    return picture;
}

// What the readers above leave (YCbCr, CIE L*a*b*, ...) through libtiff's
// general RGBA reading, asked for the rows as stored and placed as above.
Picture readThroughRgba(TIFF* tif, const TiffMemory& memory, const TiffInfo& info) {
    // libtiff writes its reason into this buffer and expects room for 1024 characters.
    char reason[1024] = {};
    if (!TIFFRGBAImageOK(tif, reason)) throw LoadError(std::string("TIFF: ") + reason);
    const std::size_t count = std::size_t{info.width} * info.height;
    // Not zeroed: damaged data fails long before the pages are touched.
    const auto raster = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    // Passing the file's own orientation keeps libtiff from turning the rows, which would
    // otherwise be turned a second time by place. The final 1 makes it stop at the first error, so
    // damaged data is not returned as a partly filled picture.
    if (!TIFFReadRGBAImageOriented(tif, info.width, info.height, raster.get(), info.orientation,
                                   1)) {
        fail(memory, "Lesefehler");
    }
    const Placement place = codec::placementFor(info.orientation, info.width, info.height);
    Picture picture;
    picture.bitsPerPixel = bitsPerPixelOf(info);
    picture.bitmap = Bitmap::forOverwrite(place.width, place.height);
    std::uint8_t* out = picture.bitmap.bytes().data();
    for (std::uint32_t y = 0; y < info.height; ++y) {
        const std::uint32_t* row = raster.get() + std::size_t{y} * info.width;
        for (std::uint32_t x = 0; x < info.width; ++x) {
            std::uint8_t* p = out + 3 * place.at(x, y);
            // The raster holds each pixel packed in one 32-bit word, which the macros take apart;
            // its alpha is dropped.
            p[0] = static_cast<std::uint8_t>(TIFFGetB(row[x]));
            p[1] = static_cast<std::uint8_t>(TIFFGetG(row[x]));
            p[2] = static_cast<std::uint8_t>(TIFFGetR(row[x]));
        }
    }
    return picture;
}

// Tries the readers that unpack samples themselves and leaves the rest to libtiff's conversion.
// Gray with 16-bit floating point, for example, satisfies neither integers() nor floats() and ends
// up in readThroughRgba.
Picture readPicture(TIFF* tif, const TiffMemory& memory, const TiffInfo& info) {
    if (info.gray() && info.integers()) {
        return info.bits <= 8 ? readSmallGray(tif, memory, info) : readDeepGray(tif, memory, info);
    }
    if (info.gray() && info.floats()) {
        return info.bits == 32 ? readFloatGray<float>(tif, memory, info)
                               : readFloatGray<double>(tif, memory, info);
    }
    // Signed samples are kept out because forEachFirstSample would move them up by half their
    // range and so pick the wrong palette entries: at 8 bits, index 0 would become 128.
    if (info.photometric == PHOTOMETRIC_PALETTE && info.integers() && info.bits <= 16 &&
        info.sampleFormat != SAMPLEFORMAT_INT) {
        return readPalette(tif, memory, info);
    }
    const bool rgb = info.photometric == PHOTOMETRIC_RGB && info.samplesPerPixel >= 3;
    // Other ink sets are excluded, since readColour takes the four samples for cyan, magenta,
    // yellow and black.
    const bool cmyk = info.photometric == PHOTOMETRIC_SEPARATED && info.inkSet == INKSET_CMYK &&
                      info.samplesPerPixel >= 4;
    if ((rgb || cmyk) && (info.integers() || info.floats())) return readColour(tif, memory, info);
    return readThroughRgba(tif, memory, info);
}

}  // namespace

Picture decodeTiff(std::span<const std::uint8_t> data) {
    // Declared before the handle so that it is destroyed after it; the open TIFF reads its data
    // and leaves its messages here.
    TiffMemory memory;
    memory.data = data;
    // In libtiff's mode string, r opens for reading and m turns memory mapping off.
    const codec::TiffHandle tif = codec::openTiffMemory(memory, "rm");
    if (!tif) fail(memory, "keine TIFF-Datei");
    const TiffInfo info = infoOf(tif.get());
    // Has to come before readPicture, whose readers take memory for width * height pixels without
    // checking again.
    codec::checkPictureSize(info.width, info.height);
    return readPicture(tif.get(), memory, info);
}

}  // namespace orlenta
