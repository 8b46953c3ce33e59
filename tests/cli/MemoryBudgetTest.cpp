// The memory budget of a batch, with a made-up figure: who waits, who runs,
// in which order.

#include "cli/MemoryBudget.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace orlenta::cli {
namespace {

// Runs acquire(bytes) on a thread of its own and says when it got through.
class Asker {
  public:
    // The thread starts here and keeps a reference to the budget and to this object, so both must
    // stay in place until join().
    Asker(MemoryBudget& budget, std::uint64_t bytes)
        : thread_([&budget, bytes, this] {
              budget.acquire(bytes);
              served_ = true;
          }) {}
    // Must be called before the object goes: destroying a std::thread that is still joinable ends
    // the program. Only after it is a true served() certain.
    void join() { thread_.join(); }
    bool served() const { return served_; }

  private:
    // Declared before thread_ because members are initialised in this order; the thread may set
    // the flag as soon as it starts.
    std::atomic<bool> served_{false};
    std::thread thread_;
};

// Waits without a time limit: if a job that should queue is let through, the test hangs here
// instead of failing.
void untilWaiting(const MemoryBudget& budget, std::size_t count) {
    while (budget.waiting() < count)
        std::this_thread::yield();
}

TEST(MemoryBudget, JobsThatFitTogetherDoNotWait) {
    MemoryBudget budget(100);
    budget.acquire(60);
    budget.acquire(40);
    // 60 + 40 is exactly the budget, so the limit itself still fits.
    EXPECT_EQ(budget.held(), 100u);
    EXPECT_EQ(budget.waiting(), 0u);
}

TEST(MemoryBudget, AJobThatDoesNotFitWaitsForARelease) {
    MemoryBudget budget(100);
    budget.acquire(60);
    EXPECT_FALSE(budget.wouldWait(40));
    EXPECT_TRUE(budget.wouldWait(50));
    Asker second(budget, 50);
    untilWaiting(budget, 1);
    EXPECT_FALSE(second.served());
    budget.release(60);
    second.join();
    EXPECT_TRUE(second.served());
    EXPECT_EQ(budget.held(), 50u);
}

// Waiting for 150 bytes to become free out of 100 would never end, so such a job is admitted once
// nothing is held, even if that exceeds the budget.
TEST(MemoryBudget, AJobLargerThanTheBudgetRunsAlone) {
    MemoryBudget budget(100);
    budget.acquire(150);
    EXPECT_EQ(budget.held(), 150u) << "nothing else held: it runs at once";
    budget.release(150);

    budget.acquire(10);
    Asker large(budget, 150);
    untilWaiting(budget, 1);
    EXPECT_FALSE(large.served());
    budget.release(10);
    large.join();
    EXPECT_TRUE(large.served());
}

TEST(MemoryBudget, AJobThatWouldFitWaitsBehindOneThatAskedFirst) {
    MemoryBudget budget(100);
    budget.acquire(60);
    Asker first(budget, 50);
    untilWaiting(budget, 1);
    // Would fit beside the 60 now, but asked after the first.
    Asker second(budget, 10);
    // Also ends when the second job is wrongly served, so that the check below fails rather than
    // the loop hanging.
    while (budget.waiting() < 2 && !second.served())
        std::this_thread::yield();
    EXPECT_FALSE(second.served());
    // 60 + 10 would fit; the answer is yes only because someone is already queued.
    EXPECT_TRUE(budget.wouldWait(10));
    budget.release(60);
    first.join();
    second.join();
    // The release lets both in: 50 + 10.
    EXPECT_EQ(budget.held(), 60u);
}

TEST(MemoryBudget, AddedMemoryCountsWithoutWaiting) {
    MemoryBudget budget(100);
    budget.acquire(80);
    budget.add(80);
    EXPECT_EQ(budget.held(), 160u);
    budget.release(80);
    Asker next(budget, 30);
    untilWaiting(budget, 1);
    // 80 + 30 = 110 is over the budget, so the added bytes weigh on later jobs like acquired ones.
    EXPECT_FALSE(next.served()) << "80 still held";
    budget.release(80);
    next.join();
}

TEST(JobMemory, TheFirstPictureWaitsLaterOnesAreAddedAndAllGoesBack) {
    // Room for exactly one such picture, so the single byte taken next is enough to make the job
    // wait.
    MemoryBudget budget(memoryNeeded(100, 100, 0));
    budget.acquire(1);
    std::atomic<bool> admitted{false};
    std::thread job([&] {
        // No such file exists, so it adds 0 bytes to the sum.
        JobMemory memory(budget, "/kein/solches/bild.png");
        memory.pictureSized(100, 100);
        admitted = true;
        memory.pictureSized(100, 100);  // a mask's reference, say
        EXPECT_EQ(budget.held(), 2 * memoryNeeded(100, 100, 0));
    });
    untilWaiting(budget, 1);
    EXPECT_FALSE(admitted);
    budget.release(1);
    job.join();
    EXPECT_TRUE(admitted);
    // Nothing was released by hand: the end of the JobMemory gave back both pictures.
    EXPECT_EQ(budget.held(), 0u);
}

TEST(JobMemory, CountsThePictureFile) {
    // A writable array, because mkstemp puts the real name in place of the X's.
    char name[] = "/tmp/orlenta-budget-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "0123456789", 10), 10);
    ::close(fd);
    MemoryBudget budget(1u << 20);
    {
        JobMemory memory(budget, name);
        memory.pictureSized(4, 3);
        EXPECT_EQ(budget.held(), memoryNeeded(4, 3, 10));
    }
    ::unlink(name);
    // The need is linear: the file's bytes once, plus a fixed cost for each of the 12 pixels.
    EXPECT_EQ(memoryNeeded(4, 3, 10), 10 + 4 * 3 * memoryNeeded(1, 1, 0));
}

TEST(BatchMemoryBudget, HalfTheMachineUnlessTheEnvironmentSaysOtherwise) {
    const std::uint64_t machine = static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) *
                                  static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    struct Case {
        const char* value;  // nullptr: unset
        std::uint64_t budget;
    };
    // The variable counts units of 2^20 bytes. Zero, negative, empty or partly numeric values such
    // as "12x" fall back to half the machine.
    const Case cases[] = {
        {nullptr, machine / 2}, {"64", 64u << 20},    {"1", 1u << 20},   {"0", machine / 2},
        {"-5", machine / 2},    {"12x", machine / 2}, {"", machine / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value) {
            ::setenv("ORLENTA_MEMORY_MB", c.value, 1);
        } else {
            ::unsetenv("ORLENTA_MEMORY_MB");
        }
        // The variable is read anew on each call, otherwise the cases after the first would get
        // its result.
        EXPECT_EQ(batchMemoryBudget(), c.budget);
    }
    ::unsetenv("ORLENTA_MEMORY_MB");
}

}  // namespace
}  // namespace orlenta::cli
