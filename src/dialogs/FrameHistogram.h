#pragma once

// The gray values of a picture counted: for the histogram the window shows,
// and for the levels that "Anzeige strecken" shows as black and white.
//
// A gray frame (Gray8, Gray16) counts its samples over 0 .. its white level
// W (a sample above W, which no reader gives, counts as W); any other
// picture its gray values over 0 .. 255: the red byte of a Bgr24 pixel, the
// red of the entry an Indexed8 pixel names (black past the table).

#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

#include "image/Bitmap.h"

namespace orlenta {

struct Histogram {
    int whiteLevel = kEightBitWhite;
    std::vector<std::uint64_t> counts;  // counts[v]: the pixels of gray value v; W + 1 of them
    std::uint64_t pixels = 0;

    friend bool operator==(const Histogram&, const Histogram&) = default;
};

// None when stop was requested before the count was done.
std::optional<Histogram> histogramOf(const Bitmap& picture, std::stop_token stop = {});

// The levels that the 0.1 % and 99.9 % points stand for: low is the highest
// level with at most 0.1 % of the pixels below it, high the lowest with at
// most 0.1 % above it; so outliers (hot and dead pixels) fall outside, and
// low <= high always. None when low = high (a picture of one gray, or none):
// there is no range to stretch.
struct StretchLevels {
    int low = 0;
    int high = 0;

    friend bool operator==(const StretchLevels&, const StretchLevels&) = default;
};
std::optional<StretchLevels> stretchLevels(const Histogram& histogram);

// The counts gathered into `bins` bins of equal width over 0 .. W: level v
// goes to bin v * bins / (W + 1). Fewer bins than levels only; more give
// one bin a level.
std::vector<std::uint64_t> binned(const Histogram& histogram, int bins);

}  // namespace orlenta
