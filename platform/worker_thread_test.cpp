#include "platform/worker_thread.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>

#include "tests/address_space.h"
#include "tests/sanitizers.h"

namespace sudoku {
namespace {

using testing::kSanitized;

// Without room for another thread's stack, the start fails and the caller's
// stop signals stay unblocked (else a batch that falls back to one thread
// could no longer be stopped). Runs in a fresh copy of the test program,
// whose address space is cut to what it uses now: a child merely forked
// would inherit the stacks the library keeps from earlier tests' threads,
// and a thread would start in one of those.
TEST(WorkerThread, AStartThatFailsLeavesTheSignalMaskAsItWas) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need far more address space than a thread";
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto startWithoutRoom = [] {
    if (!testing::capAddressSpaceNearUse(2 << 20)) {
      std::fputs("the address space could not be capped\n", stderr);
      ::_exit(10);
    }
    try {
      std::thread thread = startWorkerThread([] {});
      thread.join();
      std::fputs("a thread started within the limit\n", stderr);
      ::_exit(12);
    } catch (const std::system_error&) {
    }
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    if (sigismember(&mask, SIGTERM) || sigismember(&mask, SIGINT)) {
      std::fputs("signals left blocked\n", stderr);
      ::_exit(13);
    }
    ::_exit(0);
  };
  EXPECT_EXIT(startWithoutRoom(), ::testing::ExitedWithCode(0), "^$");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
}  // namespace sudoku
