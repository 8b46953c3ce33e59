// Compiled with the frozen copies' namespace renamed (see CMakeLists.txt).

#include "LegacyOperations.h"

#include <random>
#include <stdexcept>

#include "image/BrightnessStretch.h"
#include "image/DefectDetection.h"
#include "image/DefectRemoval.h"
#include "image/Errors.h"
#include "image/LineErrorElimination.h"
#include "image/Mask.h"
#include "image/MissingPixelCompletion.h"
#include "image/PaletteColouring.h"
#include "image/PixelErrorElimination.h"
#include "image/Rotation.h"
#include "image/RowFilling.h"

namespace legacy_ops {

namespace {

namespace old = orlenta;

// Rebuilds a bitmap from the plain frame; the bytes must be packed exactly as the bitmap stores
// them, since they are copied as one block.
old::Bitmap bitmapOf(const Frame& frame) {
    old::Bitmap bitmap(frame.width, frame.height,
                       frame.indexed ? old::PixelFormat::Indexed8 : old::PixelFormat::Bgr24);
    // Has to come before the copy, because std::copy does not check the room at its destination.
    if (bitmap.bytes().size() != frame.bytes.size()) throw std::invalid_argument("frame size");
    std::copy(frame.bytes.begin(), frame.bytes.end(), bitmap.bytes().begin());
    bitmap.setColourTable(frame.colourTable);
    return bitmap;
}

// Frame tells only indexed from not indexed, so any third format is refused here; it would
// otherwise pass for Bgr24 with the wrong number of bytes a pixel. The bytes are copied, so the
// frame outlives the bitmap.
Frame frameOf(const old::Bitmap& bitmap) {
    if (bitmap.format() != old::PixelFormat::Bgr24 && bitmap.format() != old::PixelFormat::Indexed8)
        throw std::invalid_argument("a frozen operation gave a gray frame");
    const auto bytes = bitmap.bytes();
    return {bitmap.width(), bitmap.height(), bitmap.format() == old::PixelFormat::Indexed8,
            std::vector<std::uint8_t>(bytes.begin(), bytes.end()), bitmap.colourTable()};
}

// Keeps the format the operation returned, unlike committed, which turns it into 24 bits first.
Result resultOf(const old::Repaired& repaired) {
    return {frameOf(repaired.image), repaired.count};
}

// The commands' commit: 24 bits a pixel.
Frame committed(const old::Bitmap& bitmap) {
    return frameOf(bitmap.toBgr24());
}

// Each press grows the marks of the one before, so the steps add up; with presses at 0 or below
// the marks stay as found.
old::MaskMarks marksOf(const old::Bitmap& reference, int comparison, int presses) {
    old::MaskMarks marks = old::findMarks(reference, comparison);
    for (int i = 0; i < presses; ++i)
        marks = old::grown(marks);
    return marks;
}

}  // namespace

// The cast does not check averaging, so the caller must pass the number of an existing Averaging
// value.
Result pixelErrors(const Frame& image, int abweichung, int averaging, int radius, bool preview) {
    const old::Repaired r = old::eliminatePixelErrors(
        bitmapOf(image), {.abweichung = abweichung,
                          .averaging = static_cast<old::Averaging>(averaging),
                          .radius = radius,
                          .preview = preview});
    return {committed(r.image), r.count};
}

Result missingPixels(const Frame& image, bool extended, bool preview) {
    const old::Repaired r = old::completeMissingPixels(
        bitmapOf(image),
        {.method = extended ? old::CompletionMethod::Extended : old::CompletionMethod::Simple,
         .preview = preview});
    return {committed(r.image), r.count};
}

Result lineErrors(const Frame& image, int maxpixels, int abweichung, bool preview) {
    const old::Repaired r = old::eliminateLineErrors(
        bitmapOf(image), {.maxpixels = maxpixels, .abweichung = abweichung, .preview = preview});
    return {committed(r.image), r.count};
}

// Goes through resultOf rather than committed, so the caller compares the format that fillRows
// itself gives back.
Result rowFilling(const Frame& image, int grenzwert, int anstieg, int differenz,
                  bool anstiegskriterium, bool gesamteZeile, bool linksrechts, bool preview) {
    return resultOf(old::fillRows(bitmapOf(image), {.grenzwert = grenzwert,
                                                    .anstieg = anstieg,
                                                    .differenz = differenz,
                                                    .anstiegskriterium = anstiegskriterium,
                                                    .gesamteZeile = gesamteZeile,
                                                    .linksrechts = linksrechts,
                                                    .preview = preview}));
}

// Only a UserError becomes an empty result; the std::invalid_argument of bitmapOf or frameOf still
// reaches the caller, so a malformed frame is not taken for a refused one.
std::optional<Frame> stretch(const Frame& image) {
    try {
        return frameOf(old::stretchBrightness(bitmapOf(image)));
    } catch (const old::UserError&) {
        return std::nullopt;
    }
}

Frame rotate(const Frame& image) {
    return frameOf(old::rotateClockwise(bitmapOf(image)));
}

// The blues are handed out in the order the operation asks for them, so a picture matches another
// only if both ask in the same pixel order. They are drawn as int because
// std::uniform_int_distribution is not defined for std::uint8_t, and 0 to 255 fits the cast.
Frame palette(const Frame& picture, int grenzwert, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> blue(0, 255);
    return committed(old::colourBelowThreshold(
        bitmapOf(picture), grenzwert, [&] { return static_cast<std::uint8_t>(blue(generator)); }));
}

// Grows the mask in place and returns its picture without conversion, whereas marksOf works on
// bare marks for the removal.
Frame maskPicture(const Frame& reference, int comparison, int presses) {
    old::Mask mask = old::buildMask(bitmapOf(reference), comparison);
    for (int i = 0; i < presses; ++i)
        old::growMask(mask);
    return frameOf(mask.picture());
}

// The marks come from the reference picture alone; the image is only what they are applied to.
Result maskRemoval(const Frame& image, const Frame& reference, int comparison, int presses) {
    const old::Repaired r =
        old::removeMask(bitmapOf(image), marksOf(bitmapOf(reference), comparison, presses));
    return {committed(r.image), r.count};
}

// The pairs are x first, then y, matching the order in which findDefects writes them back.
Result defectRemoval(const Frame& image, const Defects& defects) {
    old::DefectList list;
    for (const auto& [x, y] : defects.pixels)
        list.pixels.push_back({x, y});
    list.rows = defects.rows;
    list.columns = defects.columns;
    const old::Repaired r = old::removeDefects(bitmapOf(image), list);
    return {committed(r.image), r.count};
}

// Without a bright frame the search keeps std::nullopt there, and an absent schwelle is passed on
// as absent rather than replaced by a number. The order of the found pixels, rows and columns is
// kept, so a comparison of the lists also compares their order.
Defects findDefects(const Frame& dark, const std::optional<Frame>& bright,
                    std::optional<int> schwelle) {
    old::DefectSearch search{bitmapOf(dark), std::nullopt, schwelle};
    if (bright) search.bright = bitmapOf(*bright);
    const old::DefectList list = old::findDefects(search);
    Defects defects;
    for (const old::PixelPosition& p : list.pixels)
        defects.pixels.emplace_back(p.x, p.y);
    defects.rows = list.rows;
    defects.columns = list.columns;
    return defects;
}

}  // namespace legacy_ops
