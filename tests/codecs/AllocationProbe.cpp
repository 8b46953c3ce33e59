/*
 * Replaces the global operator new and delete and mmap for the whole test program, to note the
 * largest size requested and to make requests from a chosen size on fail. Both values are shared
 * by all threads, hence the atomics.
 */
#include "codecs/AllocationProbe.h"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <new>

namespace {
std::atomic<std::size_t> largest{0};
std::atomic<std::size_t> refusedFrom{std::numeric_limits<std::size_t>::max()};

void record(std::size_t size) {
    std::size_t seen = largest.load();
    // A failed exchange reloads seen, so the loop ends once this size is stored or another thread
    // has stored one at least as large.
    while (size > seen && !largest.compare_exchange_weak(seen, size)) {
    }
}
}  // namespace

namespace orlenta::test {

void resetLargestAllocation() {
    largest = 0;
}
std::size_t largestAllocation() {
    return largest;
}

RefuseAllocations::RefuseAllocations(std::size_t size) {
    refusedFrom = size;
}
RefuseAllocations::~RefuseAllocations() {
    refusedFrom = std::numeric_limits<std::size_t>::max();
}

}  // namespace orlenta::test

void* operator new(std::size_t size) {
    record(size);
    if (size >= refusedFrom) throw std::bad_alloc();
    // malloc(0) may return null, which would look like a failure here.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

// Large pixel buffers come from the kernel directly.
extern "C" void* mmap(void* address, std::size_t length, int protection, int flags, int fd,
                      off_t offset) noexcept {
    record(length);
    if (length >= refusedFrom) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    // The raw system call, since calling mmap would come back into this function.
    return reinterpret_cast<void*>(
        ::syscall(SYS_mmap, address, length, protection, flags, fd, offset));
}
