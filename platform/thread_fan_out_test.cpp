#include "platform/thread_fan_out.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "tests/address_space.h"
#include "tests/sanitizers.h"

namespace sudoku {
namespace {

using testing::kSanitized;

// Every share is done once, whichever thread does it.
TEST(RunOnThreads, DoesEveryShareOnce) {
  for (size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{9}}) {
    std::vector<std::atomic<int>> done(count);
    runOnThreads(count, [&](size_t k) { ++done[k]; });
    for (size_t k = 0; k < count; ++k) EXPECT_EQ(done[k].load(), 1) << k << " of " << count;
  }
}

// A share that fails (out of memory, say) reaches the caller as its
// exception once the other threads have ended, on any thread: none is left
// running on the caller's data, none is dropped unjoined.
TEST(RunOnThreads, AFailingShareIsRethrownAfterEveryThreadEnded) {
  for (size_t failing : {size_t{0}, size_t{3}}) {
    std::atomic<int> ended{0};
    try {
      runOnThreads(6, [&](size_t k) {
        if (k == failing) throw std::bad_alloc();
        ++ended;
      });
      ADD_FAILURE() << "no exception for share " << failing;
    } catch (const std::bad_alloc&) {
    }
    EXPECT_EQ(ended.load(), 5) << "share " << failing;
  }
}

TEST(ThreadGroup, JoinRethrowsTheFirstFailureAndStartsAgainClean) {
  ThreadGroup group;
  EXPECT_EQ(group.start(0, 3,
                        [](size_t k) {
                          if (k == 1) throw std::runtime_error("share 1");
                        }),
            3u);
  EXPECT_THROW(group.join(), std::runtime_error);
  std::atomic<int> ran{0};
  EXPECT_EQ(group.start(0, 2, [&](size_t) { ++ran; }), 2u);
  EXPECT_NO_THROW(group.join());
  EXPECT_EQ(ran.load(), 2);
}

// With no room for more threads' stacks, the shares of the threads that
// could not start are done on the caller's thread. Runs in a child, whose
// address space is cut to what it uses now (stacks the library keeps from
// threads of earlier tests may still give a few threads).
TEST(RunOnThreads, WithoutRoomForThreadsTheCallerDoesEveryShare) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need far more address space than a thread";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!testing::capAddressSpaceNearUse(2 << 20)) ::_exit(10);
    const pthread_t caller = ::pthread_self();
    std::atomic<int> done{0}, onCaller{0};
    try {
      runOnThreads(64, [&](size_t) {
        ++done;
        if (::pthread_equal(::pthread_self(), caller)) ++onCaller;
      });
    } catch (...) {
      ::_exit(12);
    }
    ::_exit(done != 64 ? 13 : onCaller < 2 ? 14 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
  EXPECT_NE(WEXITSTATUS(status), 12) << "the shares failed";
  EXPECT_NE(WEXITSTATUS(status), 13) << "a share was left out or done twice";
  EXPECT_NE(WEXITSTATUS(status), 14) << "every thread started within the limit";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace sudoku
