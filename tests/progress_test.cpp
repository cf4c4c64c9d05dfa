// The progress of a run outside the 80x25 screen, on pseudo-terminals: the
// status line on row 26 and in the title when the terminal is taller, nothing
// outside the screen on an 80x25 one, the whole picture again after a resize,
// and one self-rewriting line on standard error when standard output is a
// file. Every wait has a generous limit against a hang and nothing depends on
// how fast the batch runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "tests/batch_runner.h"
#include "tests/control_files.h"

namespace sudoku::testing {
namespace {

const std::string kPuzzles =
    "003020600900305001001806400008102900700000008006708200002609500800203009005010300\r\n"
    "200080300060070084030500209000105408000000000402706000301007040720040060004010003\r\n"
    "000000907000420180000705026100904000050000040000507009920108000034059000507000000\r\n";

constexpr auto kPatience = std::chrono::seconds(60);

// Reads `fd` into `out` until `done` holds, the other side closes, or the
// patience runs out; false in the last case.
bool readUntil(int fd, std::string& out, const std::function<bool()>& done) {
  auto limit = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    struct pollfd wait = {fd, POLLIN, 0};
    if (::poll(&wait, 1, 100) <= 0) continue;
    char chunk[4096];
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got <= 0) return done();  // EIO: the program ended and closed the terminal
    out.append(chunk, static_cast<size_t>(got));
  }
  return true;
}

struct PtyRun {
  pid_t pid = -1;
  int master = -1;
};

// The batch in `folder` with all three standard streams on a new
// pseudo-terminal of `rows` x `columns`.
PtyRun startOnTerminal(const ScratchFolder& folder, unsigned short rows, unsigned short columns) {
  struct winsize size = {rows, columns, 0, 0};
  PtyRun run;
  run.pid = ::forkpty(&run.master, nullptr, nullptr, &size);
  if (run.pid == 0) {
    if (::chdir(folder.path().c_str()) != 0) ::_exit(127);
    ::setenv("TERM", "xterm", 1);
    ::unsetenv("NO_COLOR");
    ::execl(SUDOKU_BINARY, SUDOKU_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return run;
}

int finish(PtyRun& run, std::string& output) {
  readUntil(run.master, output, [] { return false; });
  int status = 0;
  ::waitpid(run.pid, &status, 0);
  ::close(run.master);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

const std::string kEndMessage = "sudokus have been elaborated, hit any key to stop the program";

TEST(Progress, StatusOnRowTwentySixAndInTheTitleAndAWholeRepaintAfterAResize) {
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  folder.write("mypuzzles.txt", kPuzzles);
  PtyRun run = startOnTerminal(folder, 30, 80);
  ASSERT_GT(run.pid, 0);
  std::string output;
  ASSERT_TRUE(readUntil(run.master, output, [&] {
    return output.find(kEndMessage) != std::string::npos;
  })) << output;
  // The batch waits for its key: make the terminal larger.
  size_t beforeResize = output.size();
  struct winsize larger = {40, 100, 0, 0};
  ASSERT_EQ(::ioctl(run.master, TIOCSWINSZ, &larger), 0);
  bool repainted = readUntil(run.master, output, [&] {
    return output.find("\x1b[2J", beforeResize) != std::string::npos &&
           output.find(kEndMessage, beforeResize) != std::string::npos &&
           output.find("\x1b[26;1Hline 3 of 4 done", beforeResize) != std::string::npos;
  });
  ASSERT_EQ(::write(run.master, "x", 1), 1);
  int status = finish(run, output);
  EXPECT_EQ(status, 0) << output;
  EXPECT_TRUE(repainted) << output.substr(beforeResize);

  // The last status stands on row 26 and in the title, with this run's totals.
  EXPECT_NE(output.find("\x1b[26;1Hline 3 of 4 done | "), std::string::npos) << output;
  EXPECT_NE(output.find("| s 3 g 0 d 0 k 0 k+ 0 n 0\x1b[K"), std::string::npos) << output;
  EXPECT_NE(output.find("\x1b]2;line 3 of 4 done | "), std::string::npos) << output;
  // The title is kept before the first one is set and put back at the end,
  // and row 26 is cleared before the cursor goes below the screen.
  size_t push = output.find("\x1b[22;0t");
  size_t pop = output.rfind("\x1b[23;0t");
  ASSERT_NE(push, std::string::npos);
  ASSERT_NE(pop, std::string::npos);
  EXPECT_LT(push, output.find("\x1b]2;"));
  EXPECT_GT(pop, output.rfind("\x1b]2;"));
  EXPECT_LT(output.rfind("\x1b[26;1H\x1b[2K"), output.rfind("\x1b[25;1H\r\n"));
  // Nothing below row 26.
  EXPECT_EQ(output.find("\x1b[27;"), std::string::npos);
  // The account follows on standard error once the terminal is restored.
  EXPECT_GT(output.find("sudoku-batch: results in solrun1.txt: 3 records"), pop) << output;
}

TEST(Progress, AnEightyByTwentyFiveTerminalGetsNothingOutsideTheScreen) {
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  folder.write("mypuzzles.txt", kPuzzles);
  PtyRun run = startOnTerminal(folder, 25, 80);
  ASSERT_GT(run.pid, 0);
  std::string output;
  ASSERT_TRUE(readUntil(run.master, output, [&] {
    return output.find(kEndMessage) != std::string::npos;
  })) << output;
  ASSERT_EQ(::write(run.master, "x", 1), 1);
  EXPECT_EQ(finish(run, output), 0) << output;
  EXPECT_EQ(output.find("\x1b[26;"), std::string::npos) << output;
  for (int row = 1; row <= 25; ++row) {
    EXPECT_NE(output.find("\x1b[" + std::to_string(row) + ";1H"), std::string::npos) << row;
  }
}

// The batch in `folder` with standard output to `screenFile`, standard error
// on a pseudo-terminal that is the program's controlling terminal, in the
// foreground of it or, with `background`, in a process group of its own.
// Returns the exit status; the terminal's output goes to `errors`.
int runWithErrorsOnTerminal(const ScratchFolder& folder, const std::string& screenFile,
                            bool background, std::string& errors) {
  int master = -1, slave = -1;
  struct winsize size = {30, 80, 0, 0};
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(master);
    // The terminal of standard error is the program's own, as in a shell.
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    if (::chdir(folder.path().c_str()) != 0) ::_exit(127);
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(screenFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(slave, 2);
    ::setenv("TERM", "xterm", 1);
    if (background) {
      // Like `sudoku-batch > file &` in a shell: a job that is not the foreground.
      pid_t job = ::fork();
      if (job != 0) {
        int status = 0;
        ::waitpid(job, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
      }
      ::setpgid(0, 0);
    }
    ::execl(SUDOKU_BINARY, SUDOKU_BINARY, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(slave);
  readUntil(master, errors, [] { return false; });
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Progress, OneSelfRewritingLineOnStandardErrorWhenStandardOutputIsAFile) {
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  folder.write("mypuzzles.txt", kPuzzles);
  std::string screenFile = (folder.path() / ".screen").string();
  std::string errors;
  EXPECT_EQ(runWithErrorsOnTerminal(folder, screenFile, false, errors), 0) << errors;

  size_t last = errors.find("\rline 3 of 4 done | ");
  ASSERT_NE(last, std::string::npos) << errors;
  // The progress line never ends a line of its own.
  EXPECT_EQ(errors.substr(0, errors.find("sudoku-batch: ")).find('\n'), std::string::npos)
      << errors;
  size_t cleared = errors.find("\r\x1b[K", last);
  ASSERT_NE(cleared, std::string::npos) << errors;
  EXPECT_EQ(errors.find("sudoku-batch: collection mypuzzles.txt"), cleared + 4) << errors;
  EXPECT_EQ(errors.find("\x1b[2J"), std::string::npos);  // no screen on standard error

  // Standard output holds exactly what it holds when no one watches.
  std::string screen = folder.read(".screen");
  ScratchFolder plain;
  plain.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  plain.write("mypuzzles.txt", kPuzzles);
  RunResult unwatched = runBatch(plain.path());
  EXPECT_EQ(screen, unwatched.output);
}

TEST(Progress, ABatchInTheBackgroundKeepsQuietOnTheTerminal) {
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  folder.write("mypuzzles.txt", kPuzzles);
  std::string errors;
  EXPECT_EQ(runWithErrorsOnTerminal(folder, (folder.path() / ".screen").string(), true, errors), 0)
      << errors;
  EXPECT_EQ(errors.find("line 3 of 4"), std::string::npos) << errors;
  EXPECT_NE(errors.find("sudoku-batch: results in solrun1.txt: 3 records"), std::string::npos)
      << errors;
}

}  // namespace
}  // namespace sudoku::testing
