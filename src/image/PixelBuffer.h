#pragma once

// The bytes of a bitmap, implicitly shared: a copy shares the bytes with its
// original, and the first write access through either (any non-const
// accessor) gives that one bytes of its own. So the working image, the
// picture on screen and a command's input can be one block of memory until
// one of them changes. A pointer got through a non-const accessor stays
// valid until the buffer is next copied; do not copy a buffer while writing
// through such a pointer. Copies may live on other threads (a preview job's
// input): once the others are gone, a write in place comes after everything
// they did with the bytes.
//
// Unlike a std::vector it can be made without zeroing, for results that a
// loop fills completely.

#include <atomic>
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

    PixelBuffer(const PixelBuffer& other) noexcept : shared_(other.shared_) { join(); }
    PixelBuffer& operator=(const PixelBuffer& other) noexcept {
        if (shared_ != other.shared_) {
            leave();
            shared_ = other.shared_;
            join();
        }
        return *this;
    }
    // A moved-from buffer is empty, like a moved-from vector.
    PixelBuffer(PixelBuffer&& other) noexcept : shared_(std::move(other.shared_)) {}
    PixelBuffer& operator=(PixelBuffer&& other) noexcept {
        if (this != &other) {
            leave();
            shared_ = std::move(other.shared_);
        }
        return *this;
    }
    ~PixelBuffer() { leave(); }

    std::uint8_t* data() {
        detach();
        return shared_ ? shared_->memory.data() : nullptr;
    }
    const std::uint8_t* data() const noexcept { return shared_ ? shared_->memory.data() : nullptr; }
    std::size_t size() const noexcept { return shared_ ? shared_->memory.size() : 0; }
    std::span<std::uint8_t> span() { return {data(), size()}; }
    std::span<const std::uint8_t> span() const noexcept { return {data(), size()}; }

    // True while another buffer shares these bytes.
    bool isShared() const noexcept {
        return shared_ && shared_->owners.load(std::memory_order_acquire) > 1;
    }
    // True when both stand on the same bytes.
    bool sharesWith(const PixelBuffer& other) const noexcept {
        return shared_ && shared_ == other.shared_;
    }

    friend bool operator==(const PixelBuffer& a, const PixelBuffer& b) noexcept {
        return a.size() == b.size() && (a.size() == 0 || a.shared_ == b.shared_ ||
                                        std::memcmp(a.data(), b.data(), a.size()) == 0);
    }

  private:
    // The bytes and the buffers standing on them. shared_ptr's own count
    // would do for the lifetime, but it is read without ordering
    // (use_count), so a write in place could overlap another thread's last
    // reads through a copy it just let go.
    struct Shared {
        Shared(std::size_t size, Start start) : memory(size, start) {}
        PixelMemory memory;
        std::atomic<long> owners{1};
    };

    void join() noexcept {
        if (shared_) shared_->owners.fetch_add(1, std::memory_order_relaxed);
    }
    void leave() noexcept {
        if (shared_) shared_->owners.fetch_sub(1, std::memory_order_release);
        shared_.reset();
    }
    void detach() {
        if (isShared()) [[unlikely]]
            copyBytes();
    }
    void copyBytes();

    std::shared_ptr<Shared> shared_;
};

}  // namespace orlenta
