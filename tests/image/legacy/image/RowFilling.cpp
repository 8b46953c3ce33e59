#include "image/RowFilling.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "image/PixelBits.h"
#include "image/RawPixels.h"

namespace orlenta {

namespace {

using GrayTest = std::array<std::uint8_t, 256>;  // 1 where the test holds

// One row being filled, with its neighbours; rows outside the image are white rows.
class RowFiller {
  public:
    RowFiller(const RowFillingParams& settings) : settings_(settings), preview_(settings.preview) {
        for (int g = 0; g < 256; ++g) {
            dark_[g] = g < settings.grenzwert;
            bright_[g] = g > settings.differenz;
            neighbourOk_[g] = settings.anstiegskriterium || bright_[g];
        }
    }

    int fill(std::uint8_t* row, const std::uint8_t* above, const std::uint8_t* below, int width) {
        row_ = row;
        above_ = above;
        below_ = below;
        width_ = width;
        if (settings_.gesamteZeile) return fillWholeRow();
        return settings_.anstiegskriterium ? fillEndsDarkOnly() : fillEnds();
    }

  private:
    std::uint8_t gray(int x) const { return row_[3 * x + 2]; }
    // Also valid one step outside the row, which reads white.
    std::uint8_t grayOrWhite(int x) const { return x >= 0 && x < width_ ? gray(x) : kOutsideGray; }
    bool isDark(int x) const { return dark_[gray(x)]; }
    bool neighboursBright(int x) const {
        return bright_[above_[3 * x + 2]] && bright_[below_[3 * x + 2]];
    }
    void write(int x, std::uint8_t v) {
        std::uint8_t* p = row_ + 3 * x;
        p[0] = v;
        p[1] = v;
        p[2] = v;
    }
    void writeMean(int x) {
        write(x, preview_ ? kOutsideGray
                          : static_cast<std::uint8_t>((above_[3 * x + 2] + below_[3 * x + 2]) / 2));
    }

    int fillWholeRow() const {
        // Locals, so that the byte stores cannot make the compiler reload them.
        std::uint8_t* const row = row_;
        const std::uint8_t* const above = above_;
        const std::uint8_t* const below = below_;
        const std::uint8_t* const dark = dark_.data();
        const std::uint8_t* const neighbourOk = neighbourOk_.data();
        const std::uint8_t previewMask = preview_ ? kOutsideGray : 0;
        // The rise test gL >= g && gL - g > anstieg, as one comparison.
        const int riseAbove = std::clamp(settings_.anstieg, -1, 255);
        int n = 0;
        // Visits the dark pixel x; true when its rise ends the scan.
        const auto fillDark = [&](int x) {
            if ((neighbourOk[above[3 * x + 2]] & neighbourOk[below[3 * x + 2]]) == 0) return false;
            std::uint8_t* p = row + 3 * x;
            const int g = p[2];
            const int left = x > 0 ? p[-1] : kOutsideGray;
            const auto value = static_cast<std::uint8_t>(below[3 * x + 2] | previewMask);
            p[0] = value;
            p[1] = value;
            p[2] = value;
            ++n;
            return left - g > riseAbove;
        };
        int x = width_ - 1;
        // Most pixels are not dark: sixteen at a time find the dark ones. A
        // write changes only its own pixel, so the block's mask stays valid.
        if (settings_.grenzwert >= 1 && settings_.grenzwert <= 255) {
            const auto limit = static_cast<std::uint8_t>(settings_.grenzwert);
            for (; x >= raw::kBlockPixels - 1; x -= raw::kBlockPixels) {
                const int first = x - (raw::kBlockPixels - 1);
                for (std::uint32_t darkBits = bits::redBelow16(raw::at(row, first), limit);
                     darkBits != 0;) {
                    const int i = std::bit_width(darkBits) - 1;
                    darkBits &= ~(1u << i);
                    if (fillDark(first + i)) return n;
                }
            }
        }
        for (; x >= 0; --x) {
            if (dark[row[3 * x + 2]] != 0 && fillDark(x)) return n;
        }
        return n;
    }

    int fillEnds() {
        int n = 0;
        if (settings_.linksrechts && dark_[grayOrWhite(0)]) {
            ++n;
            for (int x = 0; x < width_ && isDark(x); ++x) {
                if (neighboursBright(x)) writeMean(x);
            }
        }
        // Tested after the left end was filled: a fully dark row is met again from the right.
        if (dark_[grayOrWhite(width_ - 1)]) {
            ++n;
            for (int x = width_ - 1; x > 0 && isDark(x); --x) {
                if (neighboursBright(x)) writeMean(x);
            }
        }
        return n;
    }

    int fillEndsDarkOnly() {
        int n = 0;
        if (settings_.linksrechts) {
            for (int x = 0; x < width_ && isDark(x); ++x)
                writeMean(x);
            ++n;
        }
        for (int x = width_ - 1; x > 0 && isDark(x); --x)
            writeMean(x);
        ++n;
        return n;
    }

    const RowFillingParams settings_;
    const bool preview_;
    GrayTest dark_{};
    GrayTest bright_{};
    GrayTest neighbourOk_{};  // bright, or anything with the threshold-only criterion
    std::uint8_t* row_ = nullptr;
    const std::uint8_t* above_ = nullptr;
    const std::uint8_t* below_ = nullptr;
    int width_ = 0;
};

}  // namespace

Repaired fillRows(Bitmap image, const RowFillingParams& params) {
    if (image.format() != PixelFormat::Bgr24) image = image.toBgr24();
    const int height = image.height();
    const std::vector<std::uint8_t> white(image.stride(), kOutsideGray);
    auto rowOrWhite = [&](int y) -> const std::uint8_t* {
        return y >= 0 && y < height ? image.row(y) : white.data();
    };
    RowFiller filler(params);
    int count = 0;
    auto process = [&](int y) {
        // Only an image without rows processes a row outside it: it reads white
        // and its writes go nowhere.
        std::vector<std::uint8_t> scratch;
        if (y < 0) scratch = white;
        std::uint8_t* row = y < 0 ? scratch.data() : image.row(y);
        if (filler.fill(row, rowOrWhite(y - 1), rowOrWhite(y + 1), image.width()) > 0) ++count;
    };
    for (int y = 1; y < height - 1; ++y)
        process(y);
    process(height - 1);
    return {std::move(image), count};
}

}  // namespace orlenta
