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

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/easy_puzzles.h"
#include "tests/program_run.h"
#include "tests/result_records.h"
#include "tests/sanitizers.h"
#include "tests/terminal_model.h"
#include "tests/test_data.h"
#include "text/escape.h"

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

// ThreadSanitizer holds a signal back until the thread it came to leaves a
// read, here the wait for the key: a resize or a return from a stop would be
// seen only after the key. The presenter's own tests send the signal while
// no thread reads.
constexpr char kSignalDeferred[] = "ThreadSanitizer defers the signal while the program waits";

TEST_F(Progress, StatusOnRowTwentySixAndInTheTitleAndAWholeRepaintAfterAResize) {
  if (kThreadSanitized) GTEST_SKIP() << kSignalDeferred;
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
  if (kThreadSanitized) GTEST_SKIP() << kSignalDeferred;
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

// Every title the terminal was given, in order.
std::vector<std::string> titlesSet(const std::string& output) {
  std::vector<std::string> titles;
  for (size_t at = output.find("\x1b]2;"); at != std::string::npos;
       at = output.find("\x1b]2;", at + 1)) {
    const size_t bell = output.find('\a', at);
    if (bell == std::string::npos) break;
    titles.push_back(output.substr(at + 4, bell - at - 4));
  }
  return titles;
}

struct SizeCase {
  const char* name;
  unsigned short rows, columns;
  const char* row26;  // what row 26 holds at the end, nullptr: the terminal has none
  const char* title;  // the last title
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class TerminalSizes : public Progress, public ::testing::WithParamInterface<SizeCase> {};

// A terminal of any size shows the part of the screen that fits, where it
// stands: no row is written past the width, no move goes below the last row,
// nothing scrolls until the end. A smaller one is named before the first
// frame and again after the end, where the frame no longer wipes the note;
// the status lines are fitted to the width and keep the counts per class.
TEST_P(TerminalSizes, ShowThePartThatFitsAndSayWhatIsMissing) {
  const SizeCase& c = GetParam();
  ProgramRun run(folder.path(), wholeTerminal(c.rows, c.columns));
  ASSERT_GT(run.pid(), 0);
  // The end screen stands when the title says where the results are.
  ASSERT_TRUE(run.readUntil([](const std::string& output) {
    const std::vector<std::string> titles = titlesSet(output);
    return !titles.empty() && titles.back().find("done: ") != std::string::npos;
  })) << run.shown();
  ASSERT_TRUE(waitsForKey(run.terminal()));
  ASSERT_TRUE(run.type("x"));
  EXPECT_EQ(run.finish().status, 0) << run.shown();
  const std::string& output = run.shown();

  // The picture up to the restore, which shows the cursor again below it.
  const size_t restore = output.rfind("\x1b[0m\x1b[?25h\x1b[");
  ASSERT_NE(restore, std::string::npos) << output;
  const int bottom = std::min<int>(c.rows, 25);
  // (The terminal turns the line end into CR LF.)
  const std::string restoreSequence =
      "\x1b[0m\x1b[?25h\x1b[" + std::to_string(bottom) + ";1H\r\r\n";
  EXPECT_EQ(output.compare(restore, restoreSequence.size(), restoreSequence), 0)
      << output.substr(restore);
  // From the first frame on: the lines on standard error before it wrap as
  // any text does.
  const size_t first = output.find("\x1b[?25l\x1b[2J");
  ASSERT_LT(first, restore) << output;
  TerminalModel model(c.rows, c.columns);
  model.play(output.substr(first, restore + restoreSequence.size() - first));
  EXPECT_TRUE(model.faults.empty()) << model.faults.front();
  EXPECT_EQ(model.scrolls, c.rows <= 25 ? 1 : 0);
  std::string endLine = ("4 " + kEndMessage).substr(0, c.columns);
  endLine.erase(endLine.find_last_not_of(' ') + 1);
  for (int row = 1; row <= bottom; ++row) {
    EXPECT_EQ(model.row(row), row == 10 ? endLine : "") << "row " << row;
  }
  if (c.row26 != nullptr) {
    // Taken away by the restore: the last one drawn stands in the output.
    EXPECT_NE(output.rfind("\x1b[26;1H" + std::string(c.row26) + "\x1b[K"), std::string::npos)
        << output;
  } else {
    EXPECT_EQ(output.find("\x1b[26;"), std::string::npos) << output;
  }
  const std::vector<std::string> titles = titlesSet(output);
  ASSERT_FALSE(titles.empty()) << output;
  EXPECT_EQ(titles.back(), c.title);
  for (const std::string& title : titles) {
    EXPECT_LE(title.size(), c.columns) << title;
    EXPECT_NE(title.find('n'), std::string::npos) << title;  // the count of class n is never cut
  }

  const std::string note = "sudoku-batch: the terminal is " + std::to_string(c.columns) + "x" +
                           std::to_string(c.rows) + "; the screen needs 80x25\r\n";
  const size_t said = output.find(note);
  if (c.rows >= 25 && c.columns >= 80) {
    EXPECT_EQ(said, std::string::npos) << output;
    return;
  }
  ASSERT_NE(said, std::string::npos) << output;
  EXPECT_LT(said, output.find("\x1b[2J"));
  const size_t again = output.find(note, said + 1);
  EXPECT_GT(again, restore) << output;
  EXPECT_EQ(output.find(note, again + 1), std::string::npos) << output;
  // Before the account, so that the account's lines stand below it.
  EXPECT_LT(again, output.find("sudoku-batch: results in solrun1.txt")) << output;
}

const char kWholeSummary[] =
    "done: solrun1.txt: 3 records, s 3 g 0 d 0 k 0 k+ 0 n 0 | a key ends the program";
const char kSummaryWithoutKey[] = "done: solrun1.txt: 3 records, s 3 g 0 d 0 k 0 k+ 0 n 0";

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalSizes,
    ::testing::Values(
        SizeCase{"Console", 25, 80, nullptr, kWholeSummary},
        SizeCase{"Tall", 40, 100, kWholeSummary, kWholeSummary},
        SizeCase{"Small", 20, 60, nullptr, kSummaryWithoutKey},
        SizeCase{"NarrowAndTall", 30, 60, kSummaryWithoutKey, kSummaryWithoutKey},
        SizeCase{"Tiny", 12, 40, nullptr, "done: s 3 g 0 d 0 k 0 k+ 0 n 0"},
        SizeCase{"Low", 8, 80, nullptr, kWholeSummary},
        SizeCase{"LowAndWide", 8, 132, nullptr,
                 "the terminal is 132x8; the screen needs 80x25 | done: solrun1.txt: 3 records, "
                 "s 3 g 0 d 0 k 0 k+ 0 n 0 | a key ends the program"}),
    [](const auto& info) { return std::string(info.param.name); });

// TERM=dumb: no escape sequence at all, the progress as one line on standard
// error rewritten with carriage returns and blanks, the final picture as
// plain rows, and before the wait a word that a key ends the program.
TEST_F(Progress, ADumbTerminalGetsTheLineAndThePlainPictureAndIsToldOfTheKey) {
  ProgramStart start = wholeTerminal(30, 80);
  start.environment["TERM"] = "dumb";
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

// On a narrow dumb terminal the line on standard error is fitted, not cut:
// every text it shows fits in one row less its last column, and keeps the
// count of every class.
TEST_F(Progress, ANarrowDumbTerminalGetsTheLineFittedWithItsCounts) {
  ProgramStart start = wholeTerminal(30, 40);
  start.environment["TERM"] = "dumb";
  ProgramRun run(folder.path(), start);
  ASSERT_GT(run.pid(), 0);
  ASSERT_TRUE(run.readUntil([&](const std::string& output) {
    return output.find("\rdone: ") != std::string::npos;
  })) << run.shown();
  ASSERT_TRUE(waitsForKey(run.terminal()));
  ASSERT_TRUE(run.type("x"));
  EXPECT_EQ(run.finish().status, 0) << run.shown();
  const std::string& output = run.shown();
  int lines = 0;
  for (const std::string& start : {std::string("\r3/4"), std::string("\rdone: ")}) {
    for (size_t at = output.find(start); at != std::string::npos; at = output.find(start, at + 1)) {
      std::string line = output.substr(at + 1, output.find('\r', at + 1) - at - 1);
      line.erase(line.find_last_not_of(' ') + 1);  // the blanks over a longer line before
      ++lines;
      EXPECT_LE(line.size(), 39u) << line;
      for (const char* count : {"s", "g", "d", "k", "k+", "n"}) {
        EXPECT_NE(line.find(std::string(" ") + count), std::string::npos) << line;
      }
    }
  }
  EXPECT_GE(lines, 2) << output;
  EXPECT_NE(output.find("\rdone: s 3 g 0 d 0 k 0 k+ 0 n 0"), std::string::npos) << output;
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

// A stop by signal takes the line on standard error away only in a way the
// stream understands: blanks on a terminal of TERM=dumb, nothing at all on a
// file; the stop message still follows on a line of its own.
struct StopCase {
  const char* name;
  const char* term;
  bool errorsOnTerminal;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StopOnAStream : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopOnAStream, WritesNoEscapeWhereNoneIsUnderstood) {
  const StopCase& c = GetParam();
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  folder.write("mypuzzles.txt", collectionText(dataPuzzles("HardestDatabase110626.txt")));
  ProgramStart start = onTerminal(30, 80);
  start.errorsOnTerminal = c.errorsOnTerminal;
  start.arguments = {"--jobs", "1"};
  start.environment["TERM"] = c.term;
  ProgramRun run(folder.path(), start);
  ASSERT_GT(run.pid(), 0);
  // A record stands: the batch is under way, and its line is shown.
  ASSERT_TRUE(run.readUntil([&](const std::string&) {
    return std::filesystem::exists(folder.path() / "solrun1.txt") &&
           !readRecords(folder.read("solrun1.txt")).empty();
  })) << run.shown();
  ASSERT_FALSE(run.ended());
  run.signal(SIGTERM);
  const ProgramEnd end = run.finish();
  ASSERT_EQ(end.status, 128 + SIGTERM) << end.errors;
  const std::string& errors = c.errorsOnTerminal ? run.shown() : end.errors;
  // During a puzzle or between two, as the stop falls.
  const size_t stopped = errors.find("; run " + shellWord(SUDOKU_BINARY) + " again in this folder");
  ASSERT_NE(stopped, std::string::npos) << errors;
  EXPECT_EQ(errors.find('\x1b'), std::string::npos) << errors;
  if (c.errorsOnTerminal) {
    // The line was blanked out and the cursor put back at its start.
    ASSERT_NE(errors.find("\rline "), std::string::npos) << errors;
    const size_t blanked = errors.rfind("\r", errors.rfind("stopped ", stopped));
    ASSERT_NE(blanked, std::string::npos) << errors;
    EXPECT_EQ(errors.find_first_not_of(' ', errors.rfind('\r', blanked - 1) + 1), blanked)
        << errors;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StopOnAStream,
                         ::testing::Values(StopCase{"DumbTerminal", "dumb", true},
                                           StopCase{"DumbTerminalErrorsToAFile", "dumb", false},
                                           StopCase{"ErrorsToAFile", "xterm", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sudoku::testing
