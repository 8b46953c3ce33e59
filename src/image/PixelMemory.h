#pragma once

// Where the bytes of pixel buffers live.
//
// The kernel's first touch of a fresh page costs far more than the pixel
// work on it, so large blocks come straight from the kernel, aligned to 2 MiB
// and advised to use huge pages, are never zero-filled where the caller
// writes every byte anyway, and are kept for reuse when freed: the next
// buffer of the same size (a command's result, the next file of a batch)
// gets pages the process already has.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orlenta {

class PixelMemory {
  public:
    enum class Start { Zeroed, ForOverwrite };

    // From this size on a block is large.
    static constexpr std::size_t kLargeSize = std::size_t{2} << 20;
    // How many freed large blocks are kept for reuse.
    static constexpr int kKeptBlocks = 2;

    PixelMemory() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    PixelMemory(std::size_t size, Start start);
    PixelMemory(PixelMemory&& other) noexcept;
    PixelMemory& operator=(PixelMemory&& other) noexcept;
    PixelMemory(const PixelMemory&) = delete;
    PixelMemory& operator=(const PixelMemory&) = delete;
    ~PixelMemory();

    std::uint8_t* data() const noexcept { return bytes_; }
    std::size_t size() const noexcept { return size_; }

    // Hands the kept blocks back to the kernel.
    static void releaseKeptBlocks() noexcept;

  private:
    void release() noexcept;

    // A small block lives on the heap; a large one is mapped (mapped_ > 0).
    std::unique_ptr<std::uint8_t[]> heap_;
    std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
};

}  // namespace orlenta
