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
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/easy_puzzles.h"
#include "tests/program_run.h"
#include "tests/test_data.h"

namespace sudoku::testing {
namespace {

const std::string kPuzzles = collectionText({kEasyPuzzles[0], kEasyPuzzles[1], kEasyPuzzles[2]});

// The batch in `folder` with all three standard streams on a new
// pseudo-terminal of `rows` x `columns`.
ProgramStart wholeTerminal(unsigned short rows, unsigned short columns) {
  ProgramStart start = onTerminal(rows, columns);
  start.errorsOnTerminal = true;
  return start;
}

const std::string kEndMessage = "sudokus have been elaborated, hit any key to stop the program";
const std::string kSummary =
    "done: solrun1.txt: 3 records, s 3 g 0 d 0 k 0 k+ 0 n 0 | a key ends the program";

// A folder with the three easy puzzles as its batch.
class Progress : public ::testing::Test {
 protected:
  Progress() {
    folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
    folder.write("mypuzzles.txt", kPuzzles);
  }

  // Whether the batch of `run` started and reached its end screen.
  static bool reachesEndScreen(ProgramRun& run) {
    return run.pid() > 0 && run.readUntil([](const std::string& output) {
      return output.find(kEndMessage) != std::string::npos;
    });
  }

  ScratchFolder folder;
};

TEST_F(Progress, StatusOnRowTwentySixAndInTheTitleAndAWholeRepaintAfterAResize) {
  ProgramRun run(folder.path(), wholeTerminal(30, 80));
  ASSERT_TRUE(reachesEndScreen(run)) << run.shown();
  // The batch waits for its key: make the terminal larger.
  size_t beforeResize = run.shown().size();
  struct winsize larger = {40, 100, 0, 0};
  ASSERT_EQ(::ioctl(run.terminal(), TIOCSWINSZ, &larger), 0);
  bool repainted = run.readUntil([&](const std::string& output) {
    return output.find("\x1b[2J", beforeResize) != std::string::npos &&
           output.find(kEndMessage, beforeResize) != std::string::npos &&
           output.find("\x1b[26;1H" + kSummary, beforeResize) != std::string::npos;
  });
  ASSERT_TRUE(run.type("x"));
  int status = run.finish().status;
  const std::string& output = run.shown();
  EXPECT_EQ(status, 0) << output;
  EXPECT_TRUE(repainted) << output.substr(beforeResize);

  // While the end screen waits, row 26 and the title hold where the results
  // are, their records per class, and that a key ends the program.
  EXPECT_NE(output.find("\x1b[26;1H" + kSummary + "\x1b[K"), std::string::npos) << output;
  EXPECT_NE(output.find("\x1b]2;" + kSummary + "\a"), std::string::npos) << output;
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

// Ctrl+Z and fg while the end screen waits: the shell may have written over
// it, so the whole picture comes again.
TEST_F(Progress, AReturnFromAStopRepaintsTheWholeScreen) {
  ProgramRun run(folder.path(), wholeTerminal(30, 80));
  ASSERT_TRUE(reachesEndScreen(run)) << run.shown();
  ASSERT_TRUE(waitsForKey(run.terminal()));
  ASSERT_EQ(::kill(run.pid(), SIGSTOP), 0);
  int stopped = 0;
  ASSERT_EQ(::waitpid(run.pid(), &stopped, WUNTRACED), run.pid());
  ASSERT_TRUE(WIFSTOPPED(stopped));
  const size_t beforeContinue = run.shown().size();
  ASSERT_EQ(::kill(run.pid(), SIGCONT), 0);
  const bool repainted = run.readUntil([&](const std::string& output) {
    const size_t clear = output.find("\x1b[2J", beforeContinue);
    return clear != std::string::npos && output.find(kEndMessage, clear) != std::string::npos &&
           output.find("\x1b[26;1H" + kSummary, clear) != std::string::npos;
  });
  ASSERT_TRUE(run.type("x"));
  EXPECT_EQ(run.finish().status, 0) << run.shown();
  EXPECT_TRUE(repainted) << run.shown().substr(beforeContinue);
}

// A terminal smaller than the screen: said once, before the first frame, on
// standard error (here the same terminal), and in the title.
TEST_F(Progress, ATerminalSmallerThanTheScreenIsNamedOnce) {
  ProgramRun run(folder.path(), wholeTerminal(20, 60));
  ASSERT_TRUE(reachesEndScreen(run)) << run.shown();
  ASSERT_TRUE(waitsForKey(run.terminal()));
  ASSERT_TRUE(run.type("x"));
  EXPECT_EQ(run.finish().status, 0) << run.shown();
  const std::string& output = run.shown();
  const std::string note = "the terminal is 60x20; the screen needs 80x25";
  const size_t said = output.find("sudoku-batch: " + note + "\r\n");
  ASSERT_NE(said, std::string::npos) << output;
  EXPECT_LT(said, output.find("\x1b[2J"));
  EXPECT_EQ(output.find("sudoku-batch: " + note, said + 1), std::string::npos) << output;
  EXPECT_NE(output.find("\x1b]2;" + note + " | " + kSummary), std::string::npos) << output;
}

// TERM=dumb: no escape sequence at all, the progress as one line on standard
// error rewritten with carriage returns and blanks, the final picture as
// plain rows, and before the wait a word that a key ends the program.
TEST_F(Progress, ADumbTerminalGetsTheLineAndThePlainPictureAndIsToldOfTheKey) {
  ProgramStart start = wholeTerminal(30, 80);
  start.inChild = [] { ::setenv("TERM", "dumb", 1); };
  ProgramRun run(folder.path(), start);
  ASSERT_GT(run.pid(), 0);
  ASSERT_TRUE(run.readUntil([&](const std::string& output) {
    const size_t end = output.find(kEndMessage);
    return end != std::string::npos && output.find(kSummary, end) != std::string::npos;
  })) << run.shown();
  ASSERT_TRUE(waitsForKey(run.terminal()));
  ASSERT_TRUE(run.type("x"));
  EXPECT_EQ(run.finish().status, 0) << run.shown();
  const std::string& output = run.shown();
  EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
  EXPECT_NE(output.find("\rline "), std::string::npos) << output;
  // The picture stands on lines of its own (the terminal turns its line
  // ends into CR LF): the line was blanked out first.
  EXPECT_NE(output.find(std::string(3, ' ') + "\r\r\n"), std::string::npos) << output;
  EXPECT_NE(output.find("\r\n4 " + kEndMessage), std::string::npos) << output;
  EXPECT_GT(output.rfind("\r" + kSummary), output.find(kEndMessage)) << output;
}

// Standard input not a terminal: the end screen still says "hit any key"
// (it is the documents' screen), but nothing outside it speaks of a key, and
// standard error says that the program did not wait.
TEST_F(Progress, WithoutAKeyToWaitForNothingOutsideTheScreenSpeaksOfOne) {
  ProgramStart start = wholeTerminal(30, 80);
  start.inChild = [] {
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
  };
  ProgramRun run(folder.path(), start);
  ASSERT_GT(run.pid(), 0);
  EXPECT_EQ(run.finish().status, 0) << run.shown();
  const std::string& output = run.shown();
  const std::string summary = "done: solrun1.txt: 3 records, s 3 g 0 d 0 k 0 k+ 0 n 0";
  EXPECT_NE(output.find("\x1b[26;1H" + summary + "\x1b[K"), std::string::npos) << output;
  EXPECT_NE(output.find("\x1b]2;" + summary + "\a"), std::string::npos) << output;
  EXPECT_EQ(output.find("a key ends"), std::string::npos) << output;
  EXPECT_NE(output.find("sudoku-batch: ended without waiting for a key: standard input is not a "
                        "terminal"),
            std::string::npos)
      << output;
}

TEST_F(Progress, AnEightyByTwentyFiveTerminalGetsNothingOutsideTheScreen) {
  ProgramRun run(folder.path(), wholeTerminal(25, 80));
  ASSERT_TRUE(reachesEndScreen(run)) << run.shown();
  ASSERT_TRUE(run.type("x"));
  EXPECT_EQ(run.finish().status, 0) << run.shown();
  const std::string& output = run.shown();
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
  ProgramStart start = wholeTerminal(30, 80);
  start.inChild = [&screenFile, background] {
    // The terminal of standard error is the program's own, as in a shell.
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open(screenFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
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
  };
  ProgramRun run(folder.path(), start);
  const int status = run.finish().status;
  errors = run.shown();
  return status;
}

TEST_F(Progress, OneSelfRewritingLineOnStandardErrorWhenStandardOutputIsAFile) {
  std::string screenFile = (folder.path() / ".screen").string();
  std::string errors;
  EXPECT_EQ(runWithErrorsOnTerminal(folder, screenFile, false, errors), 0) << errors;

  size_t last = errors.find("\rline 3 of 4 done | ");
  ASSERT_NE(last, std::string::npos) << errors;
  // The progress line never ends a line of its own.
  EXPECT_EQ(errors.substr(0, errors.find("sudoku-batch: ")).find('\n'), std::string::npos)
      << errors;
  // Then the end summary, which says nothing of a key: the program does not
  // wait for one.
  size_t summary = errors.find("\rdone: solrun1.txt: 3 records, s 3 g 0 d 0 k 0 k+ 0 n 0\x1b[K");
  EXPECT_GT(summary, last) << errors;
  EXPECT_EQ(errors.find("key"), std::string::npos) << errors;
  const size_t account = errors.find("sudoku-batch: collection mypuzzles.txt");
  ASSERT_NE(account, std::string::npos) << errors;
  EXPECT_EQ(errors.rfind("\r\x1b[K", account), account - 4) << errors;
  EXPECT_EQ(errors.find("\x1b[2J"), std::string::npos);  // no screen on standard error

  // Standard output holds exactly what it holds when no one watches.
  std::string screen = folder.read(".screen");
  ScratchFolder plain;
  plain.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  plain.write("mypuzzles.txt", kPuzzles);
  RunResult unwatched = runBatch(plain.path());
  EXPECT_EQ(screen, unwatched.output);
}

TEST_F(Progress, ABatchInTheBackgroundKeepsQuietOnTheTerminal) {
  std::string errors;
  EXPECT_EQ(runWithErrorsOnTerminal(folder, (folder.path() / ".screen").string(), true, errors), 0)
      << errors;
  EXPECT_EQ(errors.find("line 3 of 4"), std::string::npos) << errors;
  EXPECT_NE(errors.find("sudoku-batch: results in solrun1.txt: 3 records"), std::string::npos)
      << errors;
}

}  // namespace
}  // namespace sudoku::testing
