#include "image/PixelMemory.h"

#include <sys/mman.h>

#include <array>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <type_traits>
#include <utility>

namespace orlenta {

namespace {

constexpr std::size_t kAlignment = PixelMemory::kLargeSize;

std::size_t roundUp(std::size_t size) {
    return (size + kAlignment - 1) & ~(kAlignment - 1);
}

struct KeptBlock {
    std::uint8_t* bytes = nullptr;
    std::size_t mapped = 0;
};

// Freed large blocks, newest last. Several threads may free and allocate.
class KeptBlocks {
  public:
    // A kept block of exactly that mapped size, or none.
    KeptBlock take(std::size_t mapped) {
        const std::lock_guard lock(mutex_);
        for (int i = count_ - 1; i >= 0; --i) {
            if (blocks_[i].mapped != mapped) continue;
            const KeptBlock found = blocks_[i];
            for (int j = i; j + 1 < count_; ++j)
                blocks_[j] = blocks_[j + 1];
            --count_;
            return found;
        }
        return {};
    }

    // Keeps the block; returns the one that had to make room, if any.
    KeptBlock keep(KeptBlock block) {
        const std::lock_guard lock(mutex_);
        KeptBlock dropped;
        if (count_ == PixelMemory::kKeptBlocks) {
            dropped = blocks_[0];
            for (int j = 0; j + 1 < count_; ++j)
                blocks_[j] = blocks_[j + 1];
            --count_;
        }
        blocks_[count_++] = block;
        return dropped;
    }

    std::array<KeptBlock, PixelMemory::kKeptBlocks> takeAll() {
        const std::lock_guard lock(mutex_);
        std::array<KeptBlock, PixelMemory::kKeptBlocks> all{};
        for (int i = 0; i < count_; ++i)
            all[i] = blocks_[i];
        count_ = 0;
        return all;
    }

  private:
    std::mutex mutex_;
    std::array<KeptBlock, PixelMemory::kKeptBlocks> blocks_{};
    int count_ = 0;
};

// Buffers of static objects may be freed during exit, after the statics
// made before them are gone; the list must stay usable then.
static_assert(std::is_trivially_destructible_v<KeptBlocks>);

KeptBlocks& keptBlocks() {
    static KeptBlocks blocks;
    return blocks;
}

void unmap(KeptBlock block) noexcept {
    if (block.bytes != nullptr) ::munmap(block.bytes, block.mapped);
}

// Fresh pages from the kernel read as zero.
std::uint8_t* mapAligned(std::size_t mapped) {
    const std::size_t length = mapped + kAlignment;
    void* raw = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    auto* const first = static_cast<std::uint8_t*>(raw);
    const auto address = reinterpret_cast<std::uintptr_t>(first);
    auto* const start = first + (roundUp(address) - address);
    const std::size_t head = static_cast<std::size_t>(start - first);
    if (head > 0) ::munmap(first, head);
    if (kAlignment - head > 0) ::munmap(start + mapped, kAlignment - head);
    // Only advice: without huge pages the block still works.
    ::madvise(start, mapped, MADV_HUGEPAGE);
    return start;
}

}  // namespace

PixelMemory::PixelMemory(std::size_t size, Start start, Pages pages) : size_(size) {
    if (size < kLargeSize) {
        heap_ = start == Start::Zeroed ? std::make_unique<std::uint8_t[]>(size)
                                       : std::make_unique_for_overwrite<std::uint8_t[]>(size);
        bytes_ = heap_.get();
        return;
    }
    mapped_ = roundUp(size);
    if (const KeptBlock kept = keptBlocks().take(mapped_); kept.bytes != nullptr) {
        bytes_ = kept.bytes;
        if (start == Start::Zeroed) std::memset(bytes_, 0, size_);
        return;
    }
    bytes_ = mapAligned(mapped_);
    if (pages == Pages::Ahead) {
        // Makes the pages without writing to them, so the caller may write
        // meanwhile. Where the kernel or the thread cannot, each page comes
        // on its first touch as usual.
        try {
            populating_ = std::thread([bytes = bytes_, mapped = mapped_] {
                ::madvise(bytes, mapped, MADV_POPULATE_WRITE);
            });
        } catch (const std::system_error&) {
        }
    }
}

PixelMemory::PixelMemory(PixelMemory&& other) noexcept
    : heap_(std::move(other.heap_)),
      populating_(std::move(other.populating_)),
      bytes_(std::exchange(other.bytes_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

PixelMemory& PixelMemory::operator=(PixelMemory&& other) noexcept {
    if (this != &other) {
        release();
        heap_ = std::move(other.heap_);
        populating_ = std::move(other.populating_);
        bytes_ = std::exchange(other.bytes_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

PixelMemory::~PixelMemory() {
    release();
}

void PixelMemory::release() noexcept {
    if (populating_.joinable()) populating_.join();
    if (mapped_ > 0) {
        // The kernel may take the pages of a kept block back when memory runs
        // short; until then a reuse finds them in place.
        ::madvise(bytes_, mapped_, MADV_FREE);
        unmap(keptBlocks().keep({bytes_, mapped_}));
    }
    heap_.reset();
    bytes_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

void PixelMemory::releaseKeptBlocks() noexcept {
    for (const KeptBlock block : keptBlocks().takeAll())
        unmap(block);
}

}  // namespace orlenta
