/*
 * Keeps a file as a list of pieces, either existing bytes or a size with a callback that makes
 * them on demand. forEachBatch walks the list in order and hands out groups of spans, and joined
 * copies these into one vector. Made pieces share one bounded buffer, so their spans are valid
 * only until the callback returns.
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
        const std::size_t n = std::min(count, kZeros.size());
        append(std::span(kZeros).first(n));
        count -= n;
    }
}

void FileBytes::appendMade(std::size_t size, Fill fill) {
    if (size == 0) return;
    // The piece points at its callback, so fills_ must not move its elements as it grows.
    const Fill& kept = fills_.emplace_back(std::move(fill));
    pieces_.push_back({{}, size, &kept});
    size_ += size;
}

void FileBytes::forEachBatch(const std::function<void(Batch)>& use) const {
    std::vector<std::uint8_t> made;
    std::vector<std::span<const std::uint8_t>> batch;
    std::size_t madeUsed = 0;
    const auto flush = [&] {
        if (!batch.empty()) use(batch);
        batch.clear();
        madeUsed = 0;
    };
    for (const Piece& piece : pieces_) {
        if (piece.fill == nullptr) {
            batch.push_back(piece.bytes);
            continue;
        }
        // Sized once, since the spans in the batch point into it.
        if (made.empty()) made.resize(std::min(kMadeBytesAtATime, size_));
        // A piece that fits the buffer is made whole (a row, say), at once.
        if (piece.madeSize <= made.size() && piece.madeSize > made.size() - madeUsed) flush();
        for (std::size_t offset = 0; offset < piece.madeSize;) {
            if (madeUsed == made.size()) flush();
            // A piece longer than the buffer is made in parts: 250 bytes through an empty buffer
            // of 100 come as 100, 100 and 50.
            const std::size_t n = std::min(piece.madeSize - offset, made.size() - madeUsed);
            const std::span<std::uint8_t> out(made.data() + madeUsed, n);
            (*piece.fill)(offset, out);
            batch.push_back(out);
            madeUsed += n;
            offset += n;
        }
    }
    flush();
}

std::vector<std::uint8_t> FileBytes::joined() const {
    std::vector<std::uint8_t> all;
    all.reserve(size_);
    forEachBatch([&all](Batch batch) {
        for (const auto piece : batch)
            all.insert(all.end(), piece.begin(), piece.end());
    });
    return all;
}

}  // namespace orlenta
