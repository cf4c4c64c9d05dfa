// Ctrl+Z (SIGTSTP) on a pseudo-terminal, as a shell's job control sends it:
// the program gives the terminal back as it found it (cursor shown, title and
// row 26 taken away, the input mode of a key wait undone), stops, and on the
// continue takes the terminal again and paints the whole screen. The time it
// stood stopped is not part of the run's own times. Every wait has a
// generous limit against a hang; the verdicts do not depend on how fast the
// batch runs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/easy_puzzles.h"
#include "tests/program_run.h"
#include "tests/sanitizers.h"
#include "tests/terminal_model.h"
#include "tests/test_data.h"

namespace sudoku::testing {
namespace {

const std::string kEndMessage = "sudokus have been elaborated, hit any key to stop the program";

// The program as a shell runs it: a job in a process group of its own, in
// the foreground of the terminal, under a parent in the same session (the
// child that stands in for its status here). The kernel drops Ctrl+Z's
// signal for a process group with no such parent, so the session leader
// itself would never stop.
ProgramStart asJob(ProgramStart start) {
  start.inChild = [] {
    const pid_t job = ::fork();
    if (job != 0) {
      int status = 0;
      ::waitpid(job, &status, 0);
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    ::setpgid(0, 0);
    std::signal(SIGTTOU, SIG_IGN);  // a background group taking the terminal
    ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    std::signal(SIGTTOU, SIG_DFL);
  };
  return start;
}

// The job of `run` (see asJob); -1 until it is there.
pid_t jobOf(const ProgramRun& run) {
  const std::string children =
      "/proc/" + std::to_string(run.pid()) + "/task/" + std::to_string(run.pid()) + "/children";
  std::ifstream in(children);
  pid_t job = -1;
  return in >> job ? job : -1;
}

// The state letter of process `pid` ('T' stopped), or 0 when it is gone.
char stateOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t name = text.rfind(')');
  return name == std::string::npos || name + 2 >= text.size() ? 0 : text[name + 2];
}

// Sends Ctrl+Z's signal to the job and waits until it stands stopped,
// reading its terminal meanwhile: a picture being written when the signal
// comes is finished first, and the terminal must take it.
bool stopped(ProgramRun& run, pid_t job) {
  if (::kill(job, SIGTSTP) != 0) return false;
  return run.readUntil([&](const std::string&) { return stateOf(job) == 'T'; },
                       std::chrono::seconds(60));
}

// The seconds of the account's "this run: N puzzles in X s" and of its
// "slowest NAME Y s"; -1 when missing.
double secondsAfter(const std::string& errors, const std::string& before, const std::string& then) {
  size_t at = errors.find(before);
  if (at == std::string::npos) return -1;
  at = errors.find(then, at);
  if (at == std::string::npos) return -1;
  return std::stod(errors.substr(at + then.size()));
}

TEST(CtrlZ, DuringTheRunGivesTheTerminalBackAndLeavesTheStopOutOfTheRunsTimes) {
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  folder.write("mypuzzles.txt", collectionText(dataPuzzles("HardestDatabase110626.txt", 100)));
  ProgramStart start = asJob(onTerminal(30, 80));
  start.arguments = {"--jobs", "1"};
  const auto began = std::chrono::steady_clock::now();
  ProgramRun run(folder.path(), start);
  ASSERT_GT(run.pid(), 0);
  // Stopped once the progress stands in the title: the screen is live.
  ASSERT_TRUE(run.readUntil([](const std::string& output) {
    return output.find("\x1b]2;line ") != std::string::npos;
  })) << run.shown();
  const pid_t job = jobOf(run);
  ASSERT_GT(job, 0);
  const size_t beforeStop = run.shown().size();
  ASSERT_TRUE(stopped(run, job));
  if (run.shown().find(kEndMessage) != std::string::npos) {
    GTEST_SKIP() << "the batch was done before the stop came";
  }
  // What it wrote before it stopped: the terminal given back.
  ASSERT_TRUE(run.readUntil(
      [&](const std::string& output) {
        return output.find("\x1b[?25h", beforeStop) != std::string::npos;
      },
      std::chrono::seconds(10)))
      << run.shown().substr(beforeStop);
  {
    TerminalModel model(30, 80);
    model.play(run.shown());
    EXPECT_TRUE(model.faults.empty()) << model.faults.front();
    EXPECT_TRUE(model.cursorShown);
    EXPECT_EQ(model.colour, 0);
    EXPECT_EQ(model.titleStack, 0) << "the shell's title is not back";
    EXPECT_EQ(model.row(26), "") << "row 26 is left standing";
  }
  // However long it stands stopped, this much is not the run's.
  const auto stoodFrom = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const auto stood = std::chrono::steady_clock::now() - stoodFrom;
  const size_t beforeContinue = run.shown().size();
  ASSERT_EQ(::kill(job, SIGCONT), 0);

  // Taken again (cursor hidden, the shell's title kept), and the whole
  // screen painted anew; then the batch goes on to its end.
  ASSERT_TRUE(run.readUntil([](const std::string& output) {
    return output.find(kEndMessage) != std::string::npos;
  })) << run.shown().substr(beforeContinue);
  ASSERT_TRUE(waitsForKey(run.terminal()));
  ASSERT_TRUE(run.type("x"));
  const ProgramEnd end = run.finish();
  const auto ran = std::chrono::steady_clock::now() - began;
  ASSERT_EQ(end.status, 0) << end.errors;
  const std::string& output = run.shown();
  const size_t hidden = output.find("\x1b[?25l", beforeContinue);
  ASSERT_NE(hidden, std::string::npos) << output.substr(beforeContinue);
  EXPECT_EQ(output.find("\x1b[22;0t", beforeContinue), hidden + 6) << output.substr(beforeContinue);
  EXPECT_NE(output.find("\x1b[2J", hidden), std::string::npos) << output.substr(beforeContinue);
  TerminalModel model(30, 80);
  model.play(output);
  EXPECT_TRUE(model.faults.empty()) << model.faults.front();
  EXPECT_TRUE(model.cursorShown);
  EXPECT_EQ(model.titleStack, 0);

  // The run's time is at most the test's less the time it stood stopped,
  // and no puzzle took longer than the run.
  const double runSeconds = secondsAfter(end.errors, "this run: ", " puzzles in ");
  const double slowest = secondsAfter(end.errors, "; slowest ", ".txt ");
  ASSERT_GE(runSeconds, 0) << end.errors;
  ASSERT_GE(slowest, 0) << end.errors;
  EXPECT_LE(runSeconds, std::chrono::duration<double>(ran - stood).count()) << end.errors;
  EXPECT_LE(slowest, runSeconds) << end.errors;
  // The batch itself is whole.
  EXPECT_NE(end.errors.find("results in solrun1.txt: 100 records"), std::string::npos)
      << end.errors;
}

TEST(CtrlZ, WhileAKeyIsAwaitedGivesBackTheInputModeAndTakesItAgain) {
  // ThreadSanitizer holds a signal back until the read of the key returns.
  if (kThreadSanitized) GTEST_SKIP() << "ThreadSanitizer defers the signal while the program waits";
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  folder.write("mypuzzles.txt", collectionText({kEasyPuzzles[0], kEasyPuzzles[1]}));
  ProgramRun run(folder.path(), asJob(onTerminal(25, 80)));
  ASSERT_GT(run.pid(), 0);
  ASSERT_TRUE(run.readUntil([](const std::string& output) {
    return output.find(kEndMessage) != std::string::npos;
  })) << run.shown();
  ASSERT_TRUE(waitsForKey(run.terminal()));
  const pid_t job = jobOf(run);
  ASSERT_GT(job, 0);
  const size_t beforeStop = run.shown().size();
  ASSERT_TRUE(stopped(run, job));
  struct termios mode;
  ASSERT_EQ(::tcgetattr(run.terminal(), &mode), 0);
  EXPECT_NE(mode.c_lflag & ICANON, 0u) << "the shell gets a terminal that reads keys one by one";
  EXPECT_NE(mode.c_lflag & ECHO, 0u);
  ASSERT_TRUE(run.readUntil(
      [&](const std::string& output) {
        return output.find("\x1b[?25h", beforeStop) != std::string::npos;
      },
      std::chrono::seconds(10)))
      << run.shown().substr(beforeStop);

  const size_t beforeContinue = run.shown().size();
  ASSERT_EQ(::kill(job, SIGCONT), 0);
  EXPECT_TRUE(waitsForKey(run.terminal())) << "the key wait was not taken up again";
  EXPECT_TRUE(run.readUntil([&](const std::string& output) {
    const size_t clear = output.find("\x1b[2J", beforeContinue);
    return clear != std::string::npos && output.find(kEndMessage, clear) != std::string::npos;
  })) << run.shown().substr(beforeContinue);
  ASSERT_TRUE(run.type("x"));
  const ProgramEnd end = run.finish();
  EXPECT_EQ(end.status, 0) << end.errors;
  ASSERT_EQ(::tcgetattr(run.terminal(), &mode), 0);
  EXPECT_NE(mode.c_lflag & ICANON, 0u);
  TerminalModel model;
  model.play(run.shown());
  EXPECT_TRUE(model.faults.empty()) << model.faults.front();
  EXPECT_TRUE(model.cursorShown);
  EXPECT_EQ(model.titleStack, 0);
}

}  // namespace
}  // namespace sudoku::testing
