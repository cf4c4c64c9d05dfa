// What a stop by signal does, each case in a child process that the stop
// ends: the files named for it removed, the stop message and report printed
// after the terminal is given back, and a stop during a deferral carried out
// at its end.
#include "platform/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/stopped_child.h"

namespace sudoku {
namespace {

using testing::runUntilStopped;
using testing::StoppedChild;

// A stop by signal removes the files named for it, and only those: a name
// kept again, or never named, stays. The list of paths goes after them, in
// its order, so that a folder emptied by its files goes too.
TEST(StopSignals, RemovesTheFilesNamedForItAndNoOther) {
  char pattern[] = "/tmp/sudoku-stop-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  const std::string removed = folder + "/a.txt.1.tmp", kept = folder + "/a.txt.2.tmp",
                    other = folder + "/a.txt";
  const std::string made = folder + "/made", inside = made + "/b.txt";
  ASSERT_TRUE(std::filesystem::create_directory(made));
  for (const std::string& path : {removed, kept, other, inside}) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
  const std::string madeDirectory = made + "/";
  const char* const list[] = {inside.c_str(), madeDirectory.c_str()};
  const StoppedChild stopped = runUntilStopped([&] {
    stop_signals::installStopHandlers(nullptr);
    stop_signals::removeOnStop(removed);
    stop_signals::keepOnStop(stop_signals::removeOnStop(kept));
    stop_signals::removeAllOnStop(list, 2);
    ::raise(SIGINT);
  });
  EXPECT_TRUE(WIFSIGNALED(stopped.status) && WTERMSIG(stopped.status) == SIGINT) << stopped.status;
  EXPECT_EQ(stopped.errors, "");
  EXPECT_FALSE(std::filesystem::exists(removed));
  EXPECT_TRUE(std::filesystem::exists(kept));
  EXPECT_TRUE(std::filesystem::exists(other));
  EXPECT_FALSE(std::filesystem::exists(made));
  std::filesystem::remove_all(folder);
}

// A stop during a deferral waits for the outermost one to end and then shows
// the message set meanwhile; a second stop neither ends the program sooner
// nor replaces the first. In a child process, which the stop ends.
TEST(StopSignals, DuringADeferralIsCarriedOutWhenTheOutermostEnds) {
  const StoppedChild stopped = runUntilStopped([] {
    stop_signals::installStopHandlers(nullptr);
    stop_signals::setStopMessage("stopped before");
    {
      stop_signals::StopsDeferred outer;
      {
        stop_signals::StopsDeferred inner;
        ::raise(SIGINT);
        ::raise(SIGTERM);
        stop_signals::setStopMessage("stopped inside");
      }
      if (::write(STDERR_FILENO, "alive\n", 6) != 6) ::_exit(1);
      stop_signals::setStopMessage("stopped after");
    }
  });
  EXPECT_TRUE(WIFSIGNALED(stopped.status) && WTERMSIG(stopped.status) == SIGINT) << stopped.status;
  EXPECT_EQ(stopped.errors, "alive\nstopped after\n");
}

// A message that changes with every step is written by its writer when the
// stop comes; a later fixed message takes its place.
TEST(StopSignals, PrintsTheMessageItsWriterMakesAtTheStop) {
  for (bool replaced : {false, true}) {
    const StoppedChild stopped = runUntilStopped([replaced] {
      stop_signals::installStopHandlers(nullptr);
      stop_signals::setStopMessage("fixed before");
      stop_signals::setStopMessageWriter([](char* buffer, size_t size) -> size_t {
        const char made[] = "made at the stop";
        size_t length = sizeof made - 1 < size ? sizeof made - 1 : size;
        std::memcpy(buffer, made, length);
        return length;
      });
      if (replaced) stop_signals::setStopMessage("fixed after");
      ::raise(SIGTERM);
    });
    EXPECT_TRUE(WIFSIGNALED(stopped.status) && WTERMSIG(stopped.status) == SIGTERM)
        << stopped.status;
    EXPECT_EQ(stopped.errors, replaced ? "fixed after\n" : "made at the stop\n");
  }
}

// The terminal is given back before anything is printed, so that the stop
// message and the report stand below the picture, in that order.
TEST(StopSignals, GivesTheTerminalBackThenPrintsTheMessageAndTheReport) {
  const StoppedChild stopped = runUntilStopped([] {
    stop_signals::installStopHandlers([] {
      if (::write(STDERR_FILENO, "terminal back\n", 14) != 14) ::_exit(1);
    });
    stop_signals::setStopMessage("the message");
    stop_signals::setStopReport([] {
      if (::write(STDERR_FILENO, "the report\n", 11) != 11) ::_exit(1);
    });
    ::raise(SIGHUP);
  });
  EXPECT_TRUE(WIFSIGNALED(stopped.status) && WTERMSIG(stopped.status) == SIGHUP) << stopped.status;
  EXPECT_EQ(stopped.errors, "terminal back\nthe message\nthe report\n");
}

}  // namespace
}  // namespace sudoku
