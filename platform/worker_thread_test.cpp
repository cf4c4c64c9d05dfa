#include "platform/worker_thread.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "tests/address_space.h"
#include "tests/sanitizers.h"

namespace sudoku {
namespace {

using testing::kSanitized;

// Without room for another thread's stack, the start fails and the caller's
// stop signals stay unblocked (else a batch that falls back to one thread
// could no longer be stopped). Runs in a child, whose address space is cut
// to what it uses now.
TEST(WorkerThread, AStartThatFailsLeavesTheSignalMaskAsItWas) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need far more address space than a thread";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!testing::capAddressSpaceNearUse(2 << 20)) ::_exit(10);
    try {
      std::thread thread = startWorkerThread([] {});
      thread.join();
      ::_exit(12);  // the limit left room for a thread after all
    } catch (const std::system_error&) {
    }
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    ::_exit(sigismember(&mask, SIGTERM) || sigismember(&mask, SIGINT) ? 13 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 12) << "a thread started within the limit";
  EXPECT_NE(WEXITSTATUS(status), 13) << "signals left blocked";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace sudoku
