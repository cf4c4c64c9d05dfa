// Runs a piece of a test in a child process that a stop by signal ends, and
// gives back how it ended and what it wrote on standard error: for the tests
// of what a stop does, which cannot let the stop end the test binary.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "console/terminal.h"
#include "platform/stop_signals.h"

namespace sudoku::testing {

/// What a child process that `body` ends by a stop left: its wait status and
/// what it wrote on standard error.
struct StoppedChild {
  int status = 0;
  std::string errors;
};

/// `body` never returns: the stop ends the child.
inline StoppedChild runUntilStopped(const std::function<void()>& body) {
  StoppedChild stopped;
  int error[2];
  if (::pipe(error) != 0) {
    ADD_FAILURE() << "no pipe";
    return stopped;
  }
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(error[0]);
    ::dup2(error[1], STDERR_FILENO);
    // The stop state is the process's: a batch run by an earlier test in this
    // process left its message, report and status line set for a stop.
    stop_signals::setStopMessage("");
    stop_signals::setStopReport(nullptr);
    stop_signals::removeAllOnStop(nullptr, 0);
    terminal::setErrorStreamStatus(false);
    terminal::forgetInputMode();
    body();
    ::_exit(0);  // not reached: the stop ends the program with the signal
  }
  ::close(error[1]);
  char buffer[256];
  for (ssize_t got; child > 0 && (got = ::read(error[0], buffer, sizeof buffer)) > 0;)
    stopped.errors.append(buffer, got);
  ::close(error[0]);
  EXPECT_GT(child, 0);
  if (child > 0) {
    EXPECT_EQ(::waitpid(child, &stopped.status, 0), child);
  }
  return stopped;
}

}  // namespace sudoku::testing
