#pragma once

// The bytes of a bitmap, implicitly shared: a copy shares the bytes with its
// original, and the first write access through either (any non-const
// accessor) gives that one bytes of its own. So the working image, the
// picture on screen and a command's input can be one block of memory until
// one of them changes. A pointer got through a non-const accessor stays
// valid until the buffer is next copied; do not copy a buffer while writing
// through such a pointer.
//
// Unlike a std::vector it can be made without zeroing, for results that a
// loop fills completely.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include "image/PixelMemory.h"

namespace orlenta {

class PixelBuffer {
  public:
    using Start = PixelMemory::Start;

    PixelBuffer() = default;
    PixelBuffer(std::size_t size, Start start);

    PixelBuffer(const PixelBuffer&) = default;
    PixelBuffer& operator=(const PixelBuffer&) = default;
    // A moved-from buffer is empty, like a moved-from vector.
    PixelBuffer(PixelBuffer&& other) noexcept : memory_(std::move(other.memory_)) {}
    PixelBuffer& operator=(PixelBuffer&& other) noexcept {
        memory_ = std::move(other.memory_);
        return *this;
    }
    ~PixelBuffer() = default;

    std::uint8_t* data() {
        detach();
        return memory_ ? memory_->data() : nullptr;
    }
    const std::uint8_t* data() const noexcept { return memory_ ? memory_->data() : nullptr; }
    std::size_t size() const noexcept { return memory_ ? memory_->size() : 0; }
    std::span<std::uint8_t> span() { return {data(), size()}; }
    std::span<const std::uint8_t> span() const noexcept { return {data(), size()}; }

    // True while another buffer shares these bytes.
    bool isShared() const noexcept { return memory_ && memory_.use_count() > 1; }
    // True when both stand on the same bytes.
    bool sharesWith(const PixelBuffer& other) const noexcept {
        return memory_ && memory_ == other.memory_;
    }

    friend bool operator==(const PixelBuffer& a, const PixelBuffer& b) noexcept {
        return a.size() == b.size() && (a.size() == 0 || a.memory_ == b.memory_ ||
                                        std::memcmp(a.data(), b.data(), a.size()) == 0);
    }

  private:
    void detach() {
        if (isShared()) [[unlikely]]
            copyBytes();
    }
    void copyBytes();

    std::shared_ptr<PixelMemory> memory_;
};

}  // namespace orlenta
