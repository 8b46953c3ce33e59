#pragma once

// Where the bytes of pixel buffers live.
//
// The kernel's first touch of a fresh page costs far more than the pixel
// work on it, so large blocks come straight from the kernel, aligned to 2 MiB
// and advised to use huge pages, are never zero-filled where the caller
// writes every byte anyway, and are kept for reuse when freed: the next
// buffer of the same size (a command's result, the next file of a batch)
// gets pages the process already has. The pages of a fresh block that will
// be written whole are made by one thread of their own, on another core,
// while the caller starts on the first ones; freeing such a block never
// waits for that.
//
// Freed blocks are kept by the thread that frees them, at most kKeptBlocks,
// with their pages in place: handing pages back to the kernel (munmap,
// MADV_FREE) makes it flush every core's address cache of the process, which
// stalls the jobs of a batch on the other cores. A thread's kept blocks go
// back when it ends.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orlenta {

class PixelMemory {
  public:
    enum class Start { Zeroed, ForOverwrite };
    // How a fresh large block gets its pages: all of them at once, in the
    // background (for a block that will be written whole), or each on its
    // first touch (for one of which only a part may be used).
    enum class Pages { Ahead, OnTouch };

    // From this size on a block is large.
    static constexpr std::size_t kLargeSize = std::size_t{2} << 20;
    // How many freed large blocks each thread keeps for reuse.
    static constexpr int kKeptBlocks = 2;

    PixelMemory() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    PixelMemory(std::size_t size, Start start, Pages pages = Pages::Ahead);
    PixelMemory(PixelMemory&& other) noexcept;
    PixelMemory& operator=(PixelMemory&& other) noexcept;
    PixelMemory(const PixelMemory&) = delete;
    PixelMemory& operator=(const PixelMemory&) = delete;
    ~PixelMemory();

    std::uint8_t* data() const noexcept { return bytes_; }
    std::size_t size() const noexcept { return size_; }

    // Hands the calling thread's kept blocks back to the kernel.
    static void releaseKeptBlocks() noexcept;

    struct Population;

  private:
    void release() noexcept;

    // A small block lives on the heap; a large one is mapped (mapped_ > 0).
    std::unique_ptr<std::uint8_t[]> heap_;
    // Making the pages of a fresh large block, while that runs.
    std::shared_ptr<Population> population_;
    std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;
};

}  // namespace orlenta
