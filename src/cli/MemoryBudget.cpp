/*
 * Holds parallel jobs to a shared number of bytes by estimating what each needs. A JobMemory waits
 * in MemoryBudget's queue at its first picture, adds later pictures without waiting, and gives
 * everything back when destroyed. The sum held can therefore exceed the total.
 */
#include "cli/MemoryBudget.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>

#include "image/PixelMemory.h"

namespace orlenta::cli {

namespace {

// Measured 11 (see memoryNeeded), with room for what was not measured.
constexpr std::uint64_t kBytesPerPixel = 12;

// Unset, empty, "0" and "512MB" all give no value, and batchMemoryBudget then uses half of the
// machine's memory.
std::optional<std::uint64_t> configuredMegabytes() {
    const char* text = std::getenv("ORLENTA_MEMORY_MB");
    if (text == nullptr) return std::nullopt;
    std::uint64_t megabytes = 0;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, megabytes);
    // Beyond 2^40 MB the figure in bytes would not fit.
    if (error != std::errc() || stop != end || megabytes == 0 || megabytes > (1ull << 40)) {
        return std::nullopt;
    }
    return megabytes;
}

std::uint64_t machineMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace

bool MemoryBudget::fits(std::uint64_t bytes) const noexcept {
    // With nothing held any size fits, or a picture above the total would wait forever.
    // Subtracting avoids overflow: with total 1000 and 700 held, 300 fits and 301 does not.
    // Callers hold the mutex.
    return held_ == 0 || (bytes <= total_ && held_ <= total_ - bytes);
}

bool MemoryBudget::wouldWait(std::uint64_t bytes) const {
    const std::lock_guard lock(mutex_);
    return nextTicket_ != serving_ || !fits(bytes);
}

void MemoryBudget::acquire(std::uint64_t bytes) {
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = nextTicket_++;
    // Strict ticket order: a small job waits behind a large one, which therefore cannot be passed
    // over again and again.
    changed_.wait(lock, [&] { return ticket == serving_ && fits(bytes); });
    ++serving_;
    held_ += bytes;
    lock.unlock();
    // The next in line may fit as well.
    changed_.notify_all();
}

void MemoryBudget::add(std::uint64_t bytes) {
    const std::lock_guard lock(mutex_);
    // Does not wait, since jobs that already hold bytes could otherwise block one another for
    // good.
    held_ += bytes;
}

void MemoryBudget::release(std::uint64_t bytes) {
    {
        const std::lock_guard lock(mutex_);
        held_ -= bytes;
    }
    // Wakes all waiters, because only the one whose ticket is being served can proceed.
    changed_.notify_all();
}

std::uint64_t MemoryBudget::held() const {
    const std::lock_guard lock(mutex_);
    return held_;
}

std::size_t MemoryBudget::waiting() const {
    const std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(nextTicket_ - serving_);
}

std::uint64_t batchMemoryBudget() {
    if (const std::optional<std::uint64_t> megabytes = configuredMegabytes()) {
        return *megabytes << 20;
    }
    const std::uint64_t machine = machineMemory();
    // If the memory size is unknown, the budget is practically unlimited.
    return machine > 0 ? machine / 2 : std::numeric_limits<std::uint64_t>::max();
}

std::uint64_t memoryNeeded(std::int64_t width, std::int64_t height, std::uint64_t fileBytes) {
    // A 4000 x 3000 picture from a file of 20,000,000 bytes counts as 164,000,000.
    return fileBytes +
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * kBytesPerPixel;
}

JobMemory::JobMemory(MemoryBudget& budget, const std::filesystem::path& input) : budget_(budget) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(input, error);
    if (!error) fileBytes_ = size;
}

JobMemory::~JobMemory() {
    if (held_ == 0) return;
    // Done before release, so that a waiting job is admitted only afterwards.
    if (budget_.waiting() > 0) PixelMemory::releaseKeptBlocks();
    budget_.release(held_);
}

void JobMemory::pictureSized(std::int64_t width, std::int64_t height) noexcept {
    if (!admitted_) {
        const std::uint64_t need = memoryNeeded(width, height, fileBytes_);
        if (budget_.wouldWait(need)) PixelMemory::releaseKeptBlocks();
        budget_.acquire(need);
        held_ = need;
        admitted_ = true;
        return;
    }
    // The file's bytes were counted at admission, hence 0 here.
    const std::uint64_t more = memoryNeeded(width, height, 0);
    budget_.add(more);
    held_ += more;
}

}  // namespace orlenta::cli
