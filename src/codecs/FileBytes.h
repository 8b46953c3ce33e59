#pragma once

// A file's bytes as pieces in order. Large pictures go to their file straight
// from the bitmap's rows, without a copy of the whole file in memory: a piece
// may refer to a bitmap's pixels, which the FileBytes keeps alive, or be made
// only while it is written, a few megabytes at a time (rows converted on the
// way, such as a gray frame's rows written as 24-bit colour).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "image/Bitmap.h"

namespace orlenta {

class FileBytes {
  public:
    // Makes the bytes [offset, offset + out.size()) of a made piece.
    using Fill = std::function<void(std::size_t offset, std::span<std::uint8_t> out)>;
    // Pieces of a batch refer to memory that stays valid until the batch's
    // call returns.
    using Batch = std::span<const std::span<const std::uint8_t>>;
    // At most this many bytes of made pieces are held at a time.
    static constexpr std::size_t kMadeBytesAtATime = std::size_t{4} << 20;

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
        if (!piece.empty()) pieces_.push_back({piece});
        size_ += piece.size();
    }
    void appendOwned(std::vector<std::uint8_t> bytes) {
        owned_.push_back(std::move(bytes));
        append(owned_.back());
    }
    void appendZeros(std::size_t count);
    // A piece of size bytes that fill makes when it is written; fill must
    // not throw.
    void appendMade(std::size_t size, Fill fill);
    // Keeps the bitmap's pixels for pieces that refer to them; returns the kept copy.
    const Bitmap& keep(const Bitmap& bitmap) { return kept_.emplace_back(bitmap); }

    std::size_t size() const noexcept { return size_; }
    // Every byte in order, as batches of pieces; made pieces are made into a
    // buffer of kMadeBytesAtATime, so each batch must be used up before the
    // call returns.
    void forEachBatch(const std::function<void(Batch)>& use) const;
    // The whole file in one vector.
    std::vector<std::uint8_t> joined() const;

  private:
    struct Piece {
        std::span<const std::uint8_t> bytes;  // a kept piece
        std::size_t madeSize = 0;             // else a made one
        const Fill* fill = nullptr;
    };
    std::vector<Piece> pieces_;
    std::deque<Fill> fills_;
    std::size_t size_ = 0;
    // Deques: adding never moves what is already kept.
    std::deque<std::vector<std::uint8_t>> owned_;
    std::deque<Bitmap> kept_;
};

}  // namespace orlenta
