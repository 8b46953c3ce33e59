/*
 * Adds zero padding to a file's pieces and joins the pieces into one vector. Padding refers to a
 * shared static block, so it needs no owned bytes.
 */
#include "codecs/FileBytes.h"

#include <algorithm>
#include <array>

namespace orlenta {

namespace {
// Enough for the padding of any row.
constexpr std::array<std::uint8_t, 16> kZeros{};
}  // namespace

void FileBytes::appendZeros(std::size_t count) {
    while (count > 0) {
        // Twenty zeros become a piece of 16 and one of 4.
        const std::size_t n = std::min(count, kZeros.size());
        append(std::span(kZeros).first(n));
        count -= n;
    }
}

std::vector<std::uint8_t> FileBytes::joined() const {
    std::vector<std::uint8_t> all;
    all.reserve(size_);
    for (const auto piece : pieces_)
        all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

}  // namespace orlenta
