#pragma once

// How the operations' loops see a frame's rows: C channels of type T a pixel,
// the gray value in one of them. One source serves every working frame:
//
//   Gray8    Pixels<std::uint8_t, 1>    the sample is the gray value
//   Gray16   Pixels<std::uint16_t, 1>
//   Bgr24    Pixels<std::uint8_t, 3>    blue, green, red; the gray value is red
//
// A gray value written into a colour pixel goes into every channel (the gray
// colour); black is every channel 0. Indexed8 is no working frame:
// asWorkingFrame (GrayFrames.h) makes one of the three from it.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "image/Bitmap.h"

namespace orlenta {

template <typename T, int C>
struct Pixels {
    using Sample = T;
    static constexpr int kChannels = C;
    // The channel that holds the gray value.
    static constexpr int kGray = C == 3 ? 2 : 0;

    static const T* row(const Bitmap& frame, int y) { return frame.samples<T>(y); }
    static T* row(Bitmap& frame, int y) { return frame.samples<T>(y); }

    static T gray(const T* row, int x) { return row[static_cast<std::size_t>(C) * x + kGray]; }
    static void setGray(T* row, int x, T v) {
        for (int c = 0; c < C; ++c)
            row[static_cast<std::size_t>(C) * x + c] = v;
    }
    static bool isBlack(const T* row, int x) {
        T any = 0;
        for (int c = 0; c < C; ++c)
            any |= row[static_cast<std::size_t>(C) * x + c];
        return any == 0;
    }
    // Every channel of pixel x of from into pixel xTo of to.
    static void copy(T* to, int xTo, const T* from, int x) {
        for (int c = 0; c < C; ++c)
            to[static_cast<std::size_t>(C) * xTo + c] = from[static_cast<std::size_t>(C) * x + c];
    }
};

using Gray8Pixels = Pixels<std::uint8_t, 1>;
using Gray16Pixels = Pixels<std::uint16_t, 1>;
using ColourPixels = Pixels<std::uint8_t, 3>;

// f(Pixels<T, C>{}) for the frame's format; std::logic_error for Indexed8.
template <typename F>
decltype(auto) withPixels(const Bitmap& frame, F&& f) {
    switch (frame.format()) {
        case PixelFormat::Gray8:
            return f(Gray8Pixels{});
        case PixelFormat::Gray16:
            return f(Gray16Pixels{});
        case PixelFormat::Bgr24:
            return f(ColourPixels{});
        case PixelFormat::Indexed8:
            break;
    }
    throw std::logic_error("an Indexed8 bitmap is no working frame");
}

}  // namespace orlenta
