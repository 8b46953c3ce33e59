// FITS through cfitsio: the first HDU that holds an image of at least two
// axes (the primary one, else the first image extension before any other
// kind of extension), its first plane.
//
// FITS stores the bottom row first; the picture shows it at the bottom, as
// astronomy viewers do. Physical values (BZERO and BSCALE applied) become
// samples:
//   8-bit unsigned      Gray8, white level 255;
//   16-bit unsigned     (BITPIX 16, BZERO 32768) Gray16, white level 65535;
//   8 and 16-bit signed moved up by half their range into those;
//   everything else     scaled to Gray16 by the rule of ScaledSamples.h
//                       (floating point from [0, 1] or its range, integers
//                       from their range), undefined values (BLANK, NaN) as 0.
// A DATAMAX keyword below the white level, with no sample above it, is the
// white level (our writer records it so). Images after a table or another
// kind of extension, and tile-compressed images, are not read (see
// checkNextHeader), nor images with group parameters (checkNoGroups).

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/CodecSupport.h"
#include "codecs/FitsSupport.h"
#include "codecs/Readers.h"
#include "codecs/ScaledSamples.h"

namespace orlenta {

namespace {

using codec::FitsHandle;

constexpr const char* kNotFits = "FITS: keine FITS-Datei";
constexpr const char* kNoImage = "FITS: kein Bild mit zwei Achsen";
constexpr const char* kTableFirst = "FITS: eine Tabelle vor dem ersten Bild";
constexpr const char* kTileCompressed =
    "FITS: kachelweise komprimierte Bilder werden nicht gelesen";
constexpr const char* kGroups =
    "FITS: Bilder mit Gruppenparametern (PCOUNT, GCOUNT) werden nicht gelesen";
constexpr int kMaxAxes = 9;
constexpr std::size_t kBlock = 2880;

[[noreturn]] void fail(int status) {
    throw LoadError("FITS: " + codec::fitsStatusText(status));
}

void check(int status) {
    if (status != 0) fail(status);
}

struct ImageHeader {
    int bitpix = 0;
    int equivalentType = 0;
    long width = 0;
    long height = 0;
};

// The current HDU's image, if it has two axes or more.
bool imageHere(fitsfile* file, ImageHeader& header) {
    int status = 0;
    int type = 0;
    codec::cfitsio().getHduType(file, &type, &status);
    if (status != 0 || type != IMAGE_HDU) return false;
    int axes = 0;
    long sizes[kMaxAxes] = {};
    codec::cfitsio().getImgParam(file, kMaxAxes, &header.bitpix, &axes, sizes, &status);
    if (status != 0 || axes < 2) return false;
    codec::cfitsio().getImgEquivtype(file, &header.equivalentType, &status);
    header.width = sizes[0];
    header.height = sizes[1];
    return status == 0;
}

// The value a card gives its keyword ("NAME    = value / comment"), blanks
// and comment removed; none for another keyword or a card without a value.
std::optional<std::string_view> valueOf(std::string_view card, std::string_view keyword) {
    if (card.size() < 10 || card.substr(8, 2) != "= ") return std::nullopt;
    std::string_view name = card.substr(0, 8);
    name = name.substr(0, name.find_last_not_of(' ') + 1);
    if (name != keyword) return std::nullopt;
    std::string_view value = card.substr(10);
    value = value.substr(0, value.find('/'));
    const std::size_t first = value.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::string_view();
    return value.substr(first, value.find_last_not_of(' ') - first + 1);
}

// Whether card is the first card of an image extension: XTENSION = 'IMAGE',
// blanks where the format allows them, and nothing else but a comment.
bool startsImageExtension(std::string_view card) {
    const auto skipBlanks = [&] {
        card.remove_prefix(std::min(card.find_first_not_of(' '), card.size()));
    };
    const auto take = [&](std::string_view part) {
        if (!card.starts_with(part)) return false;
        card.remove_prefix(part.size());
        return true;
    };
    if (!take("XTENSION= ")) return false;
    skipBlanks();
    if (!take("'IMAGE")) return false;
    skipBlanks();
    if (!take("'")) return false;
    skipBlanks();
    return card.empty() || card.starts_with('/');
}

// Checks the header at start before cfitsio moves to it: the search goes on
// only into an image extension. cfitsio's table code overruns its buffers on
// damaged keywords and goes on with an unset column count where a size is
// wrong, and its decompressors of tile-compressed images (which are tables)
// read past their data and divide by zero on damaged tiles; so no other
// header reaches it, however its first card is spelt.
void checkNextHeader(std::span<const std::uint8_t> blocks, std::uint64_t start) {
    constexpr std::size_t kCard = 80;
    const auto cardAt = [&](std::uint64_t index) {
        const std::uint64_t at = start + index * kCard;
        if (at + kCard > blocks.size()) return std::string_view();
        return std::string_view(reinterpret_cast<const char*>(blocks.data() + at), kCard);
    };
    const std::string_view first = cardAt(0);
    // Past the end cfitsio reports the end of the file.
    if (first.empty() || startsImageExtension(first)) return;
    if (!first.starts_with("XTENSION") || first.find("TABLE") == std::string_view::npos) {
        throw LoadError(kNoImage);
    }
    for (std::uint64_t i = 1;; ++i) {
        const std::string_view card = cardAt(i);
        if (card.empty() || card.substr(0, 8) == "END     ") break;
        const std::optional<std::string_view> zimage = valueOf(card, "ZIMAGE");
        if (zimage && zimage->starts_with('T')) throw LoadError(kTileCompressed);
    }
    throw LoadError(kTableFirst);
}

// cfitsio reads an image's pixels after PCOUNT parameters of each of GCOUNT
// groups (random groups, a form no longer written) wherever the header names
// them, also past the data it has; so only a plain image's values pass, in
// the form writers give them, and every other card of those names is refused.
void checkNoGroups(std::span<const std::uint8_t> blocks, std::uint64_t headerStart,
                   std::uint64_t dataStart) {
    constexpr std::size_t kCard = 80;
    for (std::uint64_t at = headerStart; at + kCard <= dataStart && at + kCard <= blocks.size();
         at += kCard) {
        const std::string_view card(reinterpret_cast<const char*>(blocks.data() + at), kCard);
        std::string name(card.substr(0, 8));
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (name != "PCOUNT" && name != "GCOUNT") continue;
        if (valueOf(card, name) != std::string_view(name == "PCOUNT" ? "0" : "1")) {
            throw LoadError(kGroups);
        }
    }
}

// The first image from the current HDU on, each further header checked
// before cfitsio moves to it.
ImageHeader findImage(fitsfile* file, std::span<const std::uint8_t> blocks) {
    ImageHeader header;
    while (!imageHere(file, header)) {
        int status = 0;
        LONGLONG headerStart = 0;
        LONGLONG dataStart = 0;
        LONGLONG next = 0;
        codec::cfitsio().getHduaddrll(file, &headerStart, &dataStart, &next, &status);
        check(status);
        checkNextHeader(blocks, static_cast<std::uint64_t>(next));
        codec::cfitsio().movrelHdu(file, 1, nullptr, &status);
        if (status == END_OF_FILE) {
            codec::cfitsio().clearErrmsg();
            throw LoadError(kNoImage);
        }
        check(status);
    }
    return header;
}

// The first pixel of file row row (from 1) of the first plane.
struct FirstPixel {
    long at[kMaxAxes] = {};
    explicit FirstPixel(long row) {
        for (long& a : at)
            a = 1;
        at[1] = row;
    }
};

// Reads every row into the frame, file row 1 at the bottom.
template <typename Sample>
void readRows(fitsfile* file, Bitmap& frame, int dataType, Sample offset) {
    for (int y = 0; y < frame.height(); ++y) {
        FirstPixel first(frame.height() - y);
        int status = 0;
        Sample* row = frame.samples<Sample>(y);
        codec::cfitsio().readPix(file, dataType, first.at, frame.width(), nullptr, row, nullptr,
                                 &status);
        check(status);
        if (offset != 0) {
            for (int x = 0; x < frame.width(); ++x)
                row[x] = static_cast<Sample>(row[x] + offset);
        }
    }
}

// The DATAMAX keyword as a white level, where it is one.
void applyDataMax(fitsfile* file, Bitmap& frame) {
    double dataMax = 0;
    int status = 0;
    codec::cfitsio().readKey(file, TDOUBLE, "DATAMAX", &dataMax, nullptr, &status);
    if (status != 0) {
        codec::cfitsio().clearErrmsg();
        return;
    }
    if (!(dataMax >= 1 && dataMax < frame.whiteLevel()) || dataMax != std::floor(dataMax)) return;
    const int white = static_cast<int>(dataMax);
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const int v = frame.format() == PixelFormat::Gray16 ? frame.samples<std::uint16_t>(y)[x]
                                                                : frame.samples<std::uint8_t>(y)[x];
            if (v > white) return;
        }
    }
    frame.setWhiteLevel(white);
}

// Bytes or 16-bit samples as they are, signed ones moved up.
Picture readDirect(fitsfile* file, const ImageHeader& header) {
    const bool sixteen = header.equivalentType == SHORT_IMG || header.equivalentType == USHORT_IMG;
    Picture picture;
    picture.bitsPerPixel = sixteen ? 16 : 8;
    picture.bitmap =
        Bitmap::forOverwrite(static_cast<int>(header.width), static_cast<int>(header.height),
                             sixteen ? PixelFormat::Gray16 : PixelFormat::Gray8);
    switch (header.equivalentType) {
        case BYTE_IMG:
            readRows<std::uint8_t>(file, picture.bitmap, TBYTE, 0);
            break;
        case SBYTE_IMG:
            // Read as signed bytes, whose bits moved up by 128 are the unsigned ones.
            readRows<std::uint8_t>(file, picture.bitmap, TSBYTE, 128);
            picture.note = codec::signedShiftNote(128);
            break;
        case USHORT_IMG:
            readRows<std::uint16_t>(file, picture.bitmap, TUSHORT, 0);
            break;
        default:
            readRows<std::uint16_t>(file, picture.bitmap, TSHORT, 32768);
            picture.note = codec::signedShiftNote(32768);
            break;
    }
    applyDataMax(file, picture.bitmap);
    return picture;
}

// Every other kind, as physical values scaled to Gray16: one pass for the
// range, one for the samples, a row of doubles at a time.
Picture readScaled(fitsfile* file, const ImageHeader& header) {
    const bool floating = header.equivalentType == FLOAT_IMG || header.equivalentType == DOUBLE_IMG;
    const int width = static_cast<int>(header.width);
    const int height = static_cast<int>(header.height);
    std::vector<double> row(static_cast<std::size_t>(width));
    double undefined = std::numeric_limits<double>::quiet_NaN();
    const auto readRow = [&](int fileRow) {
        FirstPixel first(fileRow);
        int status = 0;
        int anyUndefined = 0;  // cfitsio writes it whenever it checks for undefined values
        codec::cfitsio().readPix(file, TDOUBLE, first.at, width, &undefined, row.data(),
                                 &anyUndefined, &status);
        check(status);
    };
    codec::RangeFinder finder;
    for (int r = 1; r <= height; ++r) {
        readRow(r);
        for (const double v : row)
            finder.add(v);
    }
    const codec::ValueRange range = floating ? finder.floatRange() : finder.valueRange();
    const codec::SixteenBitScale toSample(range);
    Picture picture;
    picture.bitsPerPixel = std::abs(header.bitpix);
    picture.bitmap = Bitmap::forOverwrite(width, height, PixelFormat::Gray16);
    for (int y = 0; y < height; ++y) {
        readRow(height - y);
        std::uint16_t* out = picture.bitmap.samples<std::uint16_t>(y);
        for (int x = 0; x < width; ++x)
            out[x] = toSample(row[static_cast<std::size_t>(x)]);
    }
    picture.note = floating ? codec::floatScaleNote(range) : codec::valueScaleNote(range);
    return picture;
}

}  // namespace

Picture decodeFits(std::span<const std::uint8_t> data) {
    // Every FITS file starts so; anything else (a compressed file above all,
    // which cfitsio would unpack) is not read.
    constexpr std::string_view kStart = "SIMPLE  =";
    if (data.size() < kStart.size() ||
        std::string_view(reinterpret_cast<const char*>(data.data()), kStart.size()) != kStart) {
        throw LoadError(kNotFits);
    }
    // cfitsio reads whole blocks of 2880 bytes, also past the end of a file
    // whose last block is short (FITS files never are, but damaged ones
    // may be): such a file is read from a copy padded with zeros, and the
    // data it lacks is refused below.
    std::vector<std::uint8_t> padded;
    std::span<const std::uint8_t> blocks = data;
    if (data.size() % kBlock != 0) {
        padded.assign(data.begin(), data.end());
        padded.resize((data.size() / kBlock + 1) * kBlock, 0);
        blocks = padded;
    }
    codec::loadCfitsio<LoadError>();
    // Opened read-only: cfitsio reads the bytes and never changes them.
    void* buffer = const_cast<std::uint8_t*>(blocks.data());
    std::size_t size = blocks.size();
    fitsfile* opened = nullptr;
    int status = 0;
    codec::cfitsio().openMemfile(&opened, "speicher.fits", READONLY, &buffer, &size, 0, nullptr,
                                 &status);
    const FitsHandle file(opened);
    check(status);
    const ImageHeader header = findImage(file.get(), blocks);
    codec::checkPictureSize(header.width, header.height);
    // All of the image's bytes must be in the file before any pixel memory is taken.
    LONGLONG headerStart = 0;
    LONGLONG dataStart = 0;
    LONGLONG dataEnd = 0;
    codec::cfitsio().getHduaddrll(file.get(), &headerStart, &dataStart, &dataEnd, &status);
    check(status);
    checkNoGroups(blocks, static_cast<std::uint64_t>(headerStart),
                  static_cast<std::uint64_t>(dataStart));
    // Nor may cfitsio take its data to reach past the bytes it reads from.
    if (dataEnd < dataStart || static_cast<std::uint64_t>(dataEnd) > blocks.size()) {
        codec::throwTruncated();
    }
    const auto needed = static_cast<std::uint64_t>(header.width) *
                        static_cast<std::uint64_t>(header.height) *
                        static_cast<std::uint64_t>(std::abs(header.bitpix) / 8);
    const auto present = static_cast<std::uint64_t>(data.size());
    const auto start = static_cast<std::uint64_t>(dataStart);
    if (start > present || needed > present - start) codec::throwTruncated();
    switch (header.equivalentType) {
        case BYTE_IMG:
        case SBYTE_IMG:
        case SHORT_IMG:
        case USHORT_IMG:
            return readDirect(file.get(), header);
        default:
            return readScaled(file.get(), header);
    }
}

}  // namespace orlenta
