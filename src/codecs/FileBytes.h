#pragma once

// A file's bytes as pieces in order. Large pictures go to their file straight
// from the bitmap's rows, without a copy of the whole file in memory: a piece
// may refer to a bitmap's pixels, which the FileBytes keeps alive.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "image/Bitmap.h"

namespace orlenta {

class FileBytes {
  public:
    FileBytes() = default;
    // One piece holding these bytes.
    explicit FileBytes(std::vector<std::uint8_t> bytes) { appendOwned(std::move(bytes)); }

    // Moving keeps the pieces valid; a copy would refer to the original's bytes.
    FileBytes(FileBytes&&) = default;
    FileBytes& operator=(FileBytes&&) = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // Bytes that live as long as this FileBytes (static ones, or those of a
    // bitmap given to keep()).
    void append(std::span<const std::uint8_t> piece) {
        if (!piece.empty()) pieces_.push_back(piece);
        size_ += piece.size();
    }
    void appendOwned(std::vector<std::uint8_t> bytes) {
        owned_.push_back(std::move(bytes));
        append(owned_.back());
    }
    void appendZeros(std::size_t count);
    // Keeps the bitmap's pixels for pieces that refer to them; returns the kept copy.
    const Bitmap& keep(const Bitmap& bitmap) { return kept_.emplace_back(bitmap); }

    const std::vector<std::span<const std::uint8_t>>& pieces() const noexcept { return pieces_; }
    std::size_t size() const noexcept { return size_; }
    // The whole file in one vector.
    std::vector<std::uint8_t> joined() const;

  private:
    std::vector<std::span<const std::uint8_t>> pieces_;
    std::size_t size_ = 0;
    // Deques: adding never moves what is already kept.
    std::deque<std::vector<std::uint8_t>> owned_;
    std::deque<Bitmap> kept_;
};

}  // namespace orlenta
