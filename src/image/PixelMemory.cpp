#include "image/PixelMemory.h"

#include <sys/mman.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <stop_token>
#include <system_error>
#include <thread>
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

void unmap(KeptBlock block) noexcept {
    if (block.bytes != nullptr) ::munmap(block.bytes, block.mapped);
}

// The freed large blocks of one thread, newest last.
class KeptBlocks {
  public:
    // A kept block of exactly that mapped size, or none.
    KeptBlock take(std::size_t mapped) noexcept {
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

    // Keeps the block, handing the oldest back when there is no room; once
    // the thread is ending, hands the block itself back.
    void keep(KeptBlock block) noexcept {
        if (closed_) {
            unmap(block);
            return;
        }
        if (count_ == PixelMemory::kKeptBlocks) {
            unmap(blocks_[0]);
            for (int j = 0; j + 1 < count_; ++j)
                blocks_[j] = blocks_[j + 1];
            --count_;
        }
        blocks_[count_++] = block;
    }

    void releaseAll() noexcept {
        for (int i = 0; i < count_; ++i)
            unmap(blocks_[i]);
        count_ = 0;
    }
    void close() noexcept {
        releaseAll();
        closed_ = true;
    }

  private:
    std::array<KeptBlock, PixelMemory::kKeptBlocks> blocks_{};
    int count_ = 0;
    bool closed_ = false;
};

// Buffers freed while the thread ends, after its other thread-local objects
// are gone, still find the list: it has no destructor to end its life.
static_assert(std::is_trivially_destructible_v<KeptBlocks>);

// Hands the blocks back when its thread ends.
struct KeptBlocksCloser {
    KeptBlocks& blocks;
    ~KeptBlocksCloser() { blocks.close(); }
};

KeptBlocks& keptBlocks() {
    thread_local KeptBlocks blocks;
    thread_local const KeptBlocksCloser closer{blocks};
    static_cast<void>(closer);
    return blocks;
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

// The making of one block's pages. Its owner may free the block before the
// pages are made; then whoever finishes last hands the block back.
struct PixelMemory::Population {
    enum State : int { Waiting, Running, Done, Abandoned };
    // Spelt out: clang 14's make_shared cannot build an aggregate from parentheses.
    Population(std::uint8_t* blockBytes, std::size_t mappedBytes)
        : bytes(blockBytes), mapped(mappedBytes) {}
    std::uint8_t* bytes;
    std::size_t mapped;
    std::atomic<int> state{Waiting};
};

namespace {

// Makes the pages of fresh blocks, one after another, on a thread of its own.
class Populator {
  public:
    // Nothing happens when the thread cannot be had: each page then comes
    // on its first touch, as usual.
    void add(std::shared_ptr<PixelMemory::Population> block) {
        {
            const std::lock_guard lock(mutex_);
            if (!thread_.joinable()) {
                try {
                    thread_ = std::jthread([this](std::stop_token stop) { work(stop); });
                } catch (const std::system_error&) {
                    return;
                }
            }
            queue_.push_back(std::move(block));
        }
        wake_.notify_one();
    }

  private:
    void work(std::stop_token stop) {
        using Population = PixelMemory::Population;
        while (true) {
            std::shared_ptr<Population> block;
            {
                std::unique_lock lock(mutex_);
                if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); })) return;
                block = std::move(queue_.front());
                queue_.pop_front();
            }
            int expected = Population::Waiting;
            if (!block->state.compare_exchange_strong(expected, Population::Running)) continue;
            ::madvise(block->bytes, block->mapped, MADV_POPULATE_WRITE);
            expected = Population::Running;
            if (!block->state.compare_exchange_strong(expected, Population::Done)) {
                unmap({block->bytes, block->mapped});  // its owner let it go meanwhile
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::shared_ptr<PixelMemory::Population>> queue_;
    std::jthread thread_;  // last: stopped and joined before the queue goes
};

Populator& populator() {
    static Populator instance;
    return instance;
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
        // The pages are made without writing to them, so the caller may
        // write meanwhile. Where the kernel cannot, each page comes on its
        // first touch as usual.
        population_ = std::make_shared<Population>(bytes_, mapped_);
        populator().add(population_);
    }
}

PixelMemory::PixelMemory(PixelMemory&& other) noexcept
    : heap_(std::move(other.heap_)),
      population_(std::move(other.population_)),
      bytes_(std::exchange(other.bytes_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

PixelMemory& PixelMemory::operator=(PixelMemory&& other) noexcept {
    if (this != &other) {
        release();
        heap_ = std::move(other.heap_);
        population_ = std::move(other.population_);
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
    if (mapped_ > 0) {
        bool handedOver = false;
        if (population_) {
            // While its pages are being made, the block goes with that work.
            int state = population_->state.load();
            while (state != Population::Done &&
                   !population_->state.compare_exchange_weak(state, Population::Abandoned)) {
            }
            handedOver = state == Population::Running;
        }
        if (!handedOver) keptBlocks().keep({bytes_, mapped_});
    }
    population_.reset();
    heap_.reset();
    bytes_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

void PixelMemory::releaseKeptBlocks() noexcept {
    keptBlocks().releaseAll();
}

}  // namespace orlenta
