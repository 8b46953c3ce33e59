#pragma once

// The bytes of a bitmap. Unlike a std::vector it can be made without zeroing,
// for results that a loop fills completely; copies are one memcpy.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

namespace orlenta {

class PixelBuffer {
  public:
    enum class Start { Zeroed, ForOverwrite };

    PixelBuffer() = default;
    PixelBuffer(std::size_t size, Start start);

    PixelBuffer(const PixelBuffer& other) : PixelBuffer(other.size_, Start::ForOverwrite) {
        if (size_ > 0) std::memcpy(bytes_.get(), other.bytes_.get(), size_);
    }
    PixelBuffer& operator=(const PixelBuffer& other) {
        if (this != &other) *this = PixelBuffer(other);
        return *this;
    }
    // A moved-from buffer is empty, like a moved-from vector.
    PixelBuffer(PixelBuffer&& other) noexcept
        : size_(std::exchange(other.size_, 0)), bytes_(std::move(other.bytes_)) {}
    PixelBuffer& operator=(PixelBuffer&& other) noexcept {
        size_ = std::exchange(other.size_, 0);
        bytes_ = std::move(other.bytes_);
        return *this;
    }
    ~PixelBuffer() = default;

    std::uint8_t* data() noexcept { return bytes_.get(); }
    const std::uint8_t* data() const noexcept { return bytes_.get(); }
    std::size_t size() const noexcept { return size_; }
    std::span<std::uint8_t> span() noexcept { return {bytes_.get(), size_}; }
    std::span<const std::uint8_t> span() const noexcept { return {bytes_.get(), size_}; }

    friend bool operator==(const PixelBuffer& a, const PixelBuffer& b) noexcept {
        return a.size_ == b.size_ &&
               (a.size_ == 0 || std::memcmp(a.bytes_.get(), b.bytes_.get(), a.size_) == 0);
    }

  private:
    std::size_t size_ = 0;
    std::unique_ptr<std::uint8_t[]> bytes_;
};

}  // namespace orlenta
