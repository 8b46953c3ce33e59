/*
 * Computes five picture operations in plain steps: line error elimination, row filling, brightness
 * stretch, colouring below a threshold and clockwise rotation. The first two repair rows from the
 * rows above and below, working in place, so the order of reads and writes decides the result.
 * Line repair and stretch share an exact truncated product, so that long double rounding cannot
 * shift a sample by one. Colouring changes table entries instead of pixels, and rotation writes
 * into a new picture.
 */
#include "image/reference/ReferenceOperations.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "image/BrightnessStretch.h"
#include "image/Errors.h"
#include "image/HalftonePalette.h"

namespace orlenta::reference {

namespace {

std::uint8_t byte(long long v) {
    return static_cast<std::uint8_t>(v);
}

// ---- line error elimination

bool isBlankRow(const Bitmap& bmp, int y, const LineErrorParams& settings) {
    // Counts consecutive pixels that are nearly black or nearly white; both kinds extend the same
    // run, and any other gray resets it. With abweichung 10 and white 255, grays up to 9 and from
    // 246 count. The run must be longer than maxpixels, so 0 asks for a single pixel.
    int c = 0;
    for (int x = 0; x <= bmp.width(); ++x) {
        const int g = bmp.gray(x, y);
        const long long a = settings.abweichung;
        if (g < a || g > bmp.whiteLevel() - a) {
            ++c;
        } else {
            c = 0;
        }
        if (c > settings.maxpixels) return true;
    }
    return false;
}

// Trunc(k * w) from w's exact value m * 2^(e - 53), in 128 bits: the samples
// of deep frames times a 53-bit weight need more than a long double's 64.
long long exactTruncatedProduct(long long k, double w) {
    int e = 0;
    // frexp gives a fraction in [0.5, 1) for a positive weight, so scaling by 2^53 makes a whole
    // number without loss.
    const auto m = static_cast<long long>(std::ldexp(std::frexp(w, &e), 53));
    __extension__ using Wide = __int128;
    const Wide product = static_cast<Wide>(k) * m;
    const int shift = 53 - e;
    // The product stays within 2^116, so the result would be 0 anyway; leaving here also keeps the
    // shift within the 128-bit type.
    if (shift >= 120) return 0;
    // Division truncates towards zero, where a right shift would round down: -3 times 0.75 is
    // -2.25 and must give -2, not -3.
    return static_cast<long long>(shift <= 0 ? product << -shift : product / (Wide{1} << shift));
}

// Red marks of a gray frame, which holds no colour, are noted and painted
// over its 24-bit picture at the end.
struct Marks {
    std::vector<std::pair<int, int>> at;

    void write(Bitmap& bmp, int x, int y) {
        if (!bmp.isGray()) {
            bmp.setPixel(x, y, 0x0000FFu);
            return;
        }
        // White holds the place until shown() paints the noted position red.
        bmp.setGray(x, y, bmp.whiteLevel());
        at.emplace_back(x, y);
    }

    Bitmap shown(const Bitmap& bmp, bool preview) const {
        if (!preview || !bmp.isGray()) return bmp;
        Bitmap painted = bmp.toBgr24();
        for (const auto& [x, y] : at)
            painted.setPixel(x, y, 0x0000FFu);
        return painted;
    }
};

// The rows first - 1 and last + 1 are not written here, so every row of the run is interpolated
// from the same pair. The weight rises in steps of 1 / n and reaches 1 in the last row: four rows
// between 100 and 140 become 110, 120, 130, 140. The count goes up by rows, not pixels.
void interpolateRun(Bitmap& bmp, int first, int last, bool preview, int& count, Marks& marks) {
    const int n = last - first + 1;
    for (int c = first; c <= last; ++c) {
        ++count;
        const auto w = static_cast<double>(static_cast<long double>(c - first + 1) / n);
        for (int x = 0; x < bmp.width(); ++x) {
            const int b = bmp.gray(x, last + 1);
            const int a = bmp.gray(x, first - 1);
            if (preview) {
                marks.write(bmp, x, c);
            } else {
                bmp.setGray(x, c, static_cast<int>(a + exactTruncatedProduct(b - a, w)));
            }
        }
    }
}

// ---- row filling

struct RowFill {
    // Filled in place, so later tests see the pixels already written.
    Bitmap& bmp;
    const RowFillingParams& s;
    bool preview;

    int gray(int x, int y) const { return bmp.gray(x, y); }
    bool dark(int x, int y) const { return gray(x, y) < s.grenzwert; }
    bool neighbours(int x, int y) const {
        return gray(x, y - 1) > s.differenz && gray(x, y + 1) > s.differenz;
    }
    bool rise(int x, int y) const {
        const int g = gray(x, y);
        const int gL = gray(x - 1, y);
        // Both conditions matter when anstieg is negative: a left neighbour darker than the pixel
        // is still no rise.
        return gL >= g && gL - g > s.anstieg;
    }
    // White is the gray W, also in a gray frame.
    int mean(int a, int b) const { return preview ? bmp.whiteLevel() : (a + b) / 2; }
    void writeMean(int x, int y) { bmp.setGray(x, y, mean(gray(x, y - 1), gray(x, y + 1))); }

    // Goes from right to left and copies the gray below into each dark pixel that qualifies. The
    // first filled pixel with a rise to its left ends the scan; a dark pixel skipped for its
    // neighbours does not.
    int wholeRow(int y, bool full) {
        int n = 0;
        for (int x = bmp.width() - 1; x >= 0; --x) {
            if (!dark(x, y)) continue;
            if (full && !neighbours(x, y)) continue;
            // Must be read before the write below, which replaces the gray that the rise is
            // measured from.
            const bool risen = rise(x, y);
            const int below = gray(x, y + 1);
            bmp.setGray(x, y, mean(below, below));
            ++n;
            if (risen) break;
        }
        return n;
    }

    // Returns how many ends were dark, 0 to 2, even if the neighbours allowed no write.
    int edgesFull(int y) {
        const int width = bmp.width();
        int n = 0;
        if (s.linksrechts && dark(0, y)) {
            ++n;
            for (int x = 0; x < width && dark(x, y); ++x) {
                if (neighbours(x, y)) writeMean(x, y);
            }
        }
        // Read after the left end was filled, so a row that was dark throughout counts here only
        // if its last pixel still is.
        if (dark(width - 1, y)) {
            ++n;
            for (int x = width - 1; x > 0 && dark(x, y); --x) {
                if (neighbours(x, y)) writeMean(x, y);
            }
        }
        return n;
    }

    // The ends are counted without a test, so the result is at least 1 and each row handled this
    // way counts as filled.
    int edgesThresholdOnly(int y) {
        const int width = bmp.width();
        int n = 0;
        if (s.linksrechts) {
            for (int x = 0; x < width && dark(x, y); ++x)
                writeMean(x, y);
            ++n;
        }
        for (int x = width - 1; x > 0 && dark(x, y); --x)
            writeMean(x, y);
        ++n;
        return n;
    }

    int row(int y) {
        const bool full = !s.anstiegskriterium;
        if (s.gesamteZeile) return wholeRow(y, full);
        return full ? edgesFull(y) : edgesThresholdOnly(y);
    }
};

}  // namespace

Repaired eliminateLineErrors(Bitmap image, const LineErrorParams& settings) {
    if (image.format() == PixelFormat::Indexed8) image = image.toBgr24();
    int count = 0;
    bool open = false;
    int first = 0;
    int last = 0;
    Marks marks;
    for (int y = 0; y < image.height(); ++y) {
        const bool blank = isBlankRow(image, y, settings);
        if (blank && open) {
            last = y;
        } else if (blank) {
            first = last = y;
            open = true;
        } else if (open) {
            // The first row that is not blank closes the run and supplies its lower values. A run
            // still open after the last row is left as it is, having no row below.
            interpolateRun(image, first, last, settings.preview, count, marks);
            open = false;
        }
    }
    return {marks.shown(image, settings.preview), count};
}

Repaired fillRows(Bitmap image, const RowFillingParams& settings) {
    if (image.format() == PixelFormat::Indexed8) image = image.toBgr24();
    RowFill fill{image, settings, settings.preview};
    int count = 0;
    // Rows go from top to bottom, so the row above has already been filled while the row below
    // still holds its original grays. Row 0 is skipped unless it is the only row.
    for (int y = 1; y < image.height() - 1; ++y) {
        if (fill.row(y) > 0) ++count;
    }
    if (fill.row(image.height() - 1) > 0) ++count;
    return {image, count};
}

Bitmap stretchBrightness(Bitmap image) {
    const int white = image.whiteLevel();
    int smallest = white;
    int largest = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const int g = image.gray(x, y);
            if (g < smallest) smallest = g;
            if (g > largest) largest = g;
        }
    }
    // A picture of one single gray has no range to stretch, and the scale below would divide by
    // zero.
    if (largest == smallest) throw UserError("Gleitkommadivision durch Null");
    // The range is mapped to white + 1 levels, so the top is clamped afterwards. For grays 50 to
    // 178 and white 255 the scale is 2: 100 becomes 100, and 178 gives 256, cut to 255.
    const auto s = static_cast<double>(static_cast<long double>(white + 1) / (largest - smallest));
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const int g = image.gray(x, y);
            auto v = exactTruncatedProduct(g - smallest, s);
            if (v > white) v = white;
            image.setGray(x, y, static_cast<int>(v));
        }
    }
    return image;
}

Bitmap colourBelowThreshold(const Bitmap& picture, int grenzwert, const BlueSource& nextBlue) {
    Bitmap eight = picture;
    if (picture.format() != PixelFormat::Indexed8) {
        eight = Bitmap(picture.width(), picture.height(), PixelFormat::Indexed8);
        eight.setColourTable(halftoneTable());
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                eight.setPixel(x, y, picture.pixel(x, y));
        }
    }
    // The threshold in 8-bit levels; a gray frame's pixels read as their reduction.
    const long double below =
        std::floor(static_cast<long double>(grenzwert) * 255 / picture.whiteLevel() + 0.5L);
    std::array<Colour, 256> oldColours{};
    std::array<Colour, 256> newColours{};
    for (int i = 0; i < 256; ++i) {
        oldColours[i] = Graufarbe(byte(i));
        if (i < below) {
            // Drawn once per level below the threshold, in rising order, whether or not the table
            // holds that gray; the sequence taken from the source depends on this.
            const Colour blue = nextBlue();
            // Level 100 with blue 7 becomes 0x079B64: red keeps the level and green is its
            // complement.
            newColours[i] = blue * 0x10000u + Colour(255 - i) * 0x100u + Colour(i);
        } else {
            newColours[i] = oldColours[i];
        }
    }
    std::vector<Colour> table = eight.colourTable();
    for (Colour& entry : table) {
        for (int i = 0; i < 256; ++i) {
            // No break is needed: red i and green 255 - i cannot be equal, so a replaced entry is
            // no longer gray and matches no later level.
            if (entry == oldColours[i]) entry = newColours[i];
        }
    }
    eight.setColourTable(table);
    return eight;
}

Bitmap rotateClockwise(const Bitmap& image) {
    const int w = image.width();
    const int h = image.height();
    // Width and height change places. In a 3 x 2 picture, (0,0) moves to (1,0), the top right
    // corner, and (2,1) to (0,2), the bottom left.
    Bitmap rotated(h, w);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            rotated.setPixel(h - 1 - y, x, image.pixel(x, y));
    }
    return rotated;
}

}  // namespace orlenta::reference
