/*
 * Builds small bitmaps for tests and compares two bitmaps with a message that says where they
 * part. imageOf and maskOf turn rows written in a test into pixels, while randomImage draws size,
 * mixture and pixels from a generator the caller owns. Each draw advances that generator, so
 * adding or moving one changes the images that follow for the same seed. sameBitmap returns an
 * AssertionResult, so its text appears when it is wrapped in EXPECT_TRUE.
 */
#include "image/TestImages.h"

#include <array>
#include <cstddef>

namespace orlenta::testing_support {

// The width comes from the first row alone: a longer row would be cut off and a shorter one read
// past its end. No rows give a 0 x 0 image.
Bitmap imageOf(const std::vector<std::vector<std::uint32_t>>& rows) {
    const int height = static_cast<int>(rows.size());
    const int width = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    Bitmap image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            // colour() sets bit 24, so a dark colour such as 0x000010 still exceeds 255 and is not
            // taken for gray 16. The mask removes that bit again before the pixel is stored.
            image.setPixel(x, y,
                           v > 255 ? (v & 0x00FFFFFFu) : Graufarbe(static_cast<std::uint8_t>(v)));
        }
    }
    return image;
}

Bitmap maskOf(const std::vector<std::string>& rows) {
    const int height = static_cast<int>(rows.size());
    const int width = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    Bitmap mask(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool marked =
                rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#';
            mask.setPixel(x, y, marked ? 0x0000FFu : Graufarbe(200));
        }
    }
    return mask;
}

// Width and height are drawn in separate statements, which fixes their order in the random
// sequence.
Bitmap randomImage(std::mt19937& rng) {
    const int width = std::uniform_int_distribution(1, 40)(rng);
    const int height = std::uniform_int_distribution(1, 30)(rng);
    return randomImage(rng, width, height);
}

Bitmap randomImage(std::mt19937& rng, int width, int height) {
    // The enumerators double as indices into weights and as the results of the distribution, so
    // their number must stay equal to the size of that array. AnyColour is handled by the default
    // branch.
    enum Kind { Black, AlmostBlack, PureRed, NearBlack, NearWhite, Flat, AnyGray, AnyColour };
    // One channel off black or pure red: those must count as neither.
    const std::array<Colour, 4> almostBlack = {0x000001u, 0x000001u, 0x000100u, 0x010000u};
    // Repeated entries act as weights: three of the six are pure red, so about half the draws are.
    const std::array<Colour, 6> redOrAlmost = {0x0000FFu, 0x0000FFu, 0x0000FFu,
                                               0x0000FEu, 0x0001FFu, 0x0100FFu};
    std::array<int, 8> weights{};
    for (int& weight : weights) {
        weight = std::uniform_int_distribution(0, 10)(rng);
    }
    // The extra weight also keeps the sum above zero when all eight draws are 0, which
    // discrete_distribution needs.
    weights[Flat] += 6;  // flat areas let triples agree
    std::discrete_distribution<int> kind(weights.begin(), weights.end());
    std::uniform_int_distribution<int> byte(0, 255);
    const std::array<std::uint8_t, 3> flats = {100, 128, 150};

    Bitmap image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Colour c = 0;
            switch (kind(rng)) {
                case Black:
                    c = 0;
                    break;
                case AlmostBlack:
                    c = almostBlack[static_cast<std::size_t>(byte(rng) % 4)];
                    break;
                case PureRed:
                    c = redOrAlmost[static_cast<std::size_t>(byte(rng) % 6)];
                    break;
                case NearBlack:
                    c = Graufarbe(static_cast<std::uint8_t>(byte(rng) % 8));
                    break;
                case NearWhite:
                    // The remainder is 0..7, so the sum ends at 255 and does not wrap.
                    c = Graufarbe(static_cast<std::uint8_t>(248 + byte(rng) % 8));
                    break;
                case Flat:
                    c = Graufarbe(flats[static_cast<std::size_t>(byte(rng) % 3)]);
                    break;
                case AnyGray:
                    c = Graufarbe(static_cast<std::uint8_t>(byte(rng)));
                    break;
                default:
                    // An even draw sets the second channel to 0, so about half of these colours
                    // lack it.
                    c = rgbColour(static_cast<std::uint8_t>(byte(rng)),
                                  static_cast<std::uint8_t>(byte(rng) % 2 ? byte(rng) : 0),
                                  static_cast<std::uint8_t>(byte(rng)));
            }
            image.setPixel(x, y, c);
        }
    }
    return image;
}

::testing::AssertionResult sameBitmap(const Bitmap& actual, const Bitmap& expected) {
    // Sizes must agree before the loop, which uses the coordinates of actual to read expected.
    if (actual.width() != expected.width() || actual.height() != expected.height() ||
        actual.format() != expected.format()) {
        return ::testing::AssertionFailure()
               << "size or format differs: " << actual.width() << "x" << actual.height()
               << " instead of " << expected.width() << "x" << expected.height();
    }
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) != expected.pixel(x, y)) {
                // std::hex comes after the coordinates and sizes, so those still print in decimal.
                return ::testing::AssertionFailure()
                       << "pixel (" << x << "," << y << ") of " << actual.width() << "x"
                       << actual.height() << " is 0x" << std::hex << actual.pixel(x, y)
                       << " instead of 0x" << expected.pixel(x, y);
            }
        }
    }
    // Size, format and pixel colours agree by now, so a remaining difference is put down to the
    // colour tables.
    if (actual != expected) return ::testing::AssertionFailure() << "colour tables differ";
    return ::testing::AssertionSuccess();
}

}  // namespace orlenta::testing_support
