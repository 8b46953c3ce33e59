#pragma once

// The memory the jobs of a batch may take together. A job asks for what it
// will need before it takes it, and waits while that would not fit beside
// what the running jobs hold; jobs are served in the order they ask, so none
// waits for ever. A job that needs more than the whole budget runs once no
// other job holds any.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>

#include "codecs/PictureGate.h"

namespace orlenta::cli {

class MemoryBudget {
  public:
    explicit MemoryBudget(std::uint64_t bytes) noexcept : total_(bytes) {}

    // Whether acquire(bytes) would wait now.
    bool wouldWait(std::uint64_t bytes) const;
    // Waits until bytes fit, then holds them.
    void acquire(std::uint64_t bytes);
    // Holds bytes at once, even beyond the budget.
    void add(std::uint64_t bytes);
    void release(std::uint64_t bytes);

    std::uint64_t held() const;
    // How many jobs wait in acquire now.
    std::size_t waiting() const;

  private:
    bool fits(std::uint64_t bytes) const noexcept;  // with mutex_ held

    const std::uint64_t total_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t held_ = 0;
    std::uint64_t nextTicket_ = 0;
    std::uint64_t serving_ = 0;
};

// Half the memory of this machine; or ORLENTA_MEMORY_MB megabytes when that
// environment variable holds a whole number above 0.
std::uint64_t batchMemoryBudget();

// What loading, repairing and saving a picture of this size takes at most,
// its file's bytes included: orlenta-cli's peak over every reader, operation
// and output format stays below 11 bytes a pixel (a gray picture saved as PNG).
std::uint64_t memoryNeeded(std::int64_t width, std::int64_t height, std::uint64_t fileBytes);

// One job's share of the budget, as the gate of its thread: the first
// picture it reads waits there for its share; a later one (a mask's
// reference file) is added without waiting, for a job waiting while it holds
// memory could stop them all. The job gives everything back when it ends.
// The pixel blocks its thread keeps for reuse (PixelMemory) are no part of
// any share: they go back to the system before the thread waits, and when
// the job ends while others wait.
class JobMemory final : public PictureGate {
  public:
    // input: the job's picture file, whose size counts too.
    JobMemory(MemoryBudget& budget, const std::filesystem::path& input);
    ~JobMemory();
    JobMemory(const JobMemory&) = delete;
    JobMemory& operator=(const JobMemory&) = delete;

    void pictureSized(std::int64_t width, std::int64_t height) noexcept override;

  private:
    MemoryBudget& budget_;
    std::uint64_t fileBytes_ = 0;
    std::uint64_t held_ = 0;
    bool admitted_ = false;
};

}  // namespace orlenta::cli
