/*
 * Produces repeatable random bitmaps and test parameters from one seeded generator. The helpers
 * between, chance and pick all draw from the same engine as the images, so the seed together with
 * the order of calls determines each result. For mixed images a size is drawn first, then fillRow
 * chooses a kind for each row and gray supplies values for it. An added or moved draw changes what
 * comes after it.
 */
#pragma once

// Small random images for comparing the fast operations with the reference
// ones: rows of kinds that reach the branches (blank, near black, near white,
// dark ends, threshold values, colour), sizes from 0 x 0 to about 40 x 30.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <random>
#include <vector>

#include "image/Bitmap.h"

namespace orlenta::reference {

class RandomImages {
  public:
    explicit RandomImages(std::uint32_t seed) : engine_(seed) {}

    // Both bounds can occur, and lo must not exceed hi.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }
    // 0 never succeeds and 100 always does.
    bool chance(int percent) { return between(0, 99) < percent; }
    // The list must not be empty. Naming a value twice doubles its chance.
    template <typename T>
    T pick(std::initializer_list<T> values) {
        return *(values.begin() + between(0, static_cast<int>(values.size()) - 1));
    }
    // Drawing from the engine directly advances the same sequence.
    std::mt19937& engine() { return engine_; }

    // Sizes 1..40 x 1..30, now and then a size with no pixels.
    Bitmap image() {
        const int width = chance(3) ? 0 : between(1, 40);
        const int height = chance(3) ? 0 : between(1, 30);
        return image(width, height);
    }

    Bitmap image(int width, int height) {
        Bitmap bmp(width, height);
        for (int y = 0; y < height; ++y)
            fillRow(bmp, y);
        return bmp;
    }

    // Gray values within lo..hi only.
    Bitmap grayImage(int width, int height, int lo, int hi) {
        Bitmap bmp(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                bmp.setPixel(x, y, Graufarbe(byte(between(lo, hi))));
        }
        return bmp;
    }

    // Fills the storage itself rather than calling setPixel, with each byte drawn independently.
    Bitmap colourImage(int width, int height) {
        Bitmap bmp(width, height);
        for (std::uint8_t& b : bmp.bytes())
            b = byte(between(0, 255));
        return bmp;
    }

  private:
    static std::uint8_t byte(int v) { return static_cast<std::uint8_t>(v); }

    int gray(int kind) {
        switch (kind) {
            case 0:
                return between(0, 12);  // near black
            case 1:
                return between(243, 255);  // near white
            case 2:
                return 0;
            case 3:
                // Neighbouring values such as 9, 10, 11 or 31, 32, 33 tell a strict comparison
                // from one that admits equality.
                return pick({0,  1,   5,   9,   10,  11,  15,  16,  17,  31, 32,
                             33, 100, 127, 128, 200, 244, 245, 246, 254, 255});
            default:
                return between(0, 255);
        }
    }

    // Kinds 0 to 3 mean the same here as in gray(), which is why they are passed straight on.
    void fillRow(Bitmap& bmp, int y) {
        const int width = bmp.width();
        const int kind = between(0, 7);
        const int uniform = between(0, 255);
        int segmentKind = between(0, 4);
        for (int x = 0; x < width; ++x) {
            int v = 0;
            switch (kind) {
                case 0:
                case 1:
                case 2:
                case 3:
                    v = gray(kind);
                    break;
                case 4:
                    v = uniform;
                    break;
                case 5:  // runs of mixed kinds
                    // A kind is redrawn about every seven pixels on average and may come out the
                    // same.
                    if (chance(15)) segmentKind = between(0, 4);
                    v = gray(segmentKind);
                    break;
                case 6: {  // dark ends around a brighter middle
                    // At width 12 the ends are x = 0..2 and x = 8..11. The ranges overlap from 30
                    // to 40, so an end may hold pixels brighter than some in the middle.
                    const bool end = x < width / 4 || x >= width - width / 3;
                    v = end ? between(0, 40) : between(30, 255);
                    break;
                }
                default:
                    v = between(0, 255);
                    break;
            }
            bmp.setPixel(x, y, Graufarbe(byte(v)));
            // Replaces the gray just written by a colour that keeps v as its red part.
            if (chance(4))
                bmp.setPixel(x, y,
                             rgbColour(byte(v), byte(between(0, 255)), byte(between(0, 255))));
        }
    }

    std::mt19937 engine_;
};

inline constexpr int kIntMin = std::numeric_limits<int>::min();
inline constexpr int kIntMax = std::numeric_limits<int>::max();

}  // namespace orlenta::reference
