// The account a run prints on standard error: its figures on collections whose
// counts are known, a collection with no puzzle, and a run stopped by a signal.
// Times vary from run to run and are never compared.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/easy_puzzles.h"
#include "tests/program_run.h"
#include "tests/result_records.h"
#include "tests/test_data.h"
#include "tests/verdict_puzzles.h"
#include "text/escape.h"

namespace sudoku::testing {
namespace {

namespace fs = std::filesystem;

const auto& kPuzzles = kEasyPuzzles;
// The program as its commands name it: the tests start it by its whole path.
const std::string kProgram = shellWord(SUDOKU_BINARY);
const std::string kSolution =
    "483921657967345821251876493548132976729564138136798245372689514814253769695417382";

std::string dotted(std::string line) {
  for (char& c : line) c = c == '0' ? '.' : c;
  return line;
}

std::string lines(const std::vector<std::string>& all) {
  std::string text;
  for (const std::string& line : all) text += line + "\r\n";
  return text;
}

std::string grid(const std::string& puzzle) {
  std::string text = "Grid 01\r\n";
  for (int r = 0; r < 9; ++r) text += puzzle.substr(r * 9, 9) + "\r\n";
  return text;
}

struct AccountCase {
  const char* name;
  std::string collection;
  std::vector<std::string> expected;     // lines the account must hold, in this order
  std::vector<std::string> absent = {};  // texts it must not hold
};

void PrintTo(const AccountCase& c, std::ostream* out) { *out << c.name; }

class Account : public ::testing::TestWithParam<AccountCase> {};

TEST_P(Account, TellsWhatThePreparationAndTheBatchDid) {
  const AccountCase& c = GetParam();
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  folder.write("mypuzzles.txt", c.collection);
  RunResult run = runBatch(folder.path());
  ASSERT_EQ(run.status, 0) << run.errors;
  size_t at = 0;
  for (const std::string& line : c.expected) {
    size_t found = run.errors.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing: " << line << "\nin:\n" << run.errors;
    at = found + line.size();
  }
  for (const std::string& text : c.absent) {
    EXPECT_EQ(run.errors.find(text), std::string::npos) << "unexpected: " << text << "\nin:\n"
                                                        << run.errors;
  }
  // The account describes what stays on disk.
  EXPECT_EQ(run.errors.find("sudoku-batch: results in solrun1.txt") != std::string::npos,
            folder.has("solrun1.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, Account,
    ::testing::Values(
        AccountCase{"dotted",
                    lines({dotted(kPuzzles[0]), kPuzzles[1], dotted(kPuzzles[2]),
                           dotted(kPuzzles[2]) + " remark"}),
                    {"sudoku-batch: collection mypuzzles.txt: 4 lines read, 2 puzzles kept\n",
                     "  dropped: 2 of 81 characters holding a character other than a digit; 2 of "
                     "them are puzzles with '.' for empty cells; to solve them too: tr . 0 < "
                     "mypuzzles.bak > mypuzzles.txt, or " +
                         kProgram + " --new mypuzzles.bak --name mypuzzles --output run1 --force\n",
                     "  0 duplicates removed, 2 puzzles to solve; your version of the collection "
                     "is kept in mypuzzles.bak\n",
                     "sudoku-batch: results in solrun1.txt: 2 records: s 2, g 0, d 0, k 0, k+ 0, "
                     "n 0\n",
                     "  this run: 2 puzzles in ", "  reports: run11.txt to run12.txt"}},
        AccountCase{"CSV columns",
                    "quizzes,solutions\r\n" + kPuzzles[0] + "," + kSolution + "\r\n",
                    {"collection mypuzzles.txt: 2 lines read (4 fields: a comma splits a line), 2 "
                     "puzzles kept\n",
                     "  dropped: 2 shorter than 81 characters (titles, grid rows, short lines)\n",
                     "results in solrun1.txt: 2 records: s 2,"}},
        AccountCase{"a grid",
                    grid(kPuzzles[0]),
                    {"sudoku-batch: no puzzle found in mypuzzles.txt: 10 lines read\n",
                     "  dropped: 10 shorter than 81 characters (titles, grid rows, short lines)\n",
                     // The last line read stands in the prepared collection unchecked.
                     "  the last line read stays in mypuzzles.txt unchecked, as the preparation "
                     "leaves it, and the batch takes it as its one puzzle: its record is the one "
                     "in the result file; your version of the collection is kept in "
                     "mypuzzles.bak\n",
                     "results in solrun1.txt: 1 record: s 0, g 0, d 0, k 0, k+ 0, n 1\n",
                     // The slowest is named as the file the user finds.
                     "; slowest nrun11.txt "}},
        AccountCase{"byte-order mark",
                    "\xEF\xBB\xBF" + lines({kPuzzles[0], kPuzzles[1]}),
                    {"collection mypuzzles.txt: 2 lines read, 2 puzzles kept\n",
                     "  the collection starts with a UTF-8 byte-order mark, which spoils its first "
                     "line; " +
                         kProgram +
                         " --new mypuzzles.bak --name mypuzzles --output run1 --force reads it as "
                         "it is meant\n",
                     "  dropped: 1 kept line that the second round turned away (characters other "
                     "than digits)\n",
                     "  0 duplicates removed, 1 puzzle to solve;",
                     "results in solrun1.txt: 1 record: s 1,"}},
        // The mark spoils only a header that is dropped anyway: no puzzle lost.
        AccountCase{"byte-order mark on a CSV header",
                    "\xEF\xBB\xBFquizzes,solutions\r\n" + kPuzzles[0] + "," + kSolution + "\r\n",
                    {"collection mypuzzles.txt: 2 lines read (4 fields: a comma splits a line), 2 "
                     "puzzles kept\n",
                     "results in solrun1.txt: 2 records: s 2,"},
                    {"byte-order mark"}},
        // A mark before a blank-separated puzzle leaves the puzzle whole.
        AccountCase{"byte-order mark before a blank",
                    "\xEF\xBB\xBF " + lines({kPuzzles[0], kPuzzles[1]}),
                    {"collection mypuzzles.txt: 2 lines read, 2 puzzles kept\n",
                     "  0 duplicates removed, 2 puzzles to solve;"},
                    {"byte-order mark", "second round"}},
        AccountCase{"duplicates",
                    lines({kPuzzles[0], kPuzzles[1], kPuzzles[0], kPuzzles[2]}),
                    {"collection mypuzzles.txt: 4 lines read, 4 puzzles kept\n",
                     "  1 duplicate removed, 3 puzzles to solve;",
                     "results in solrun1.txt: 3 records: s 3, g 0, d 0, k 0, k+ 0, n 0\n",
                     "  reports: run11.txt to run13.txt"}},
        AccountCase{"an unsolved puzzle",
                    lines({kPuzzles[0], kPuzzles[0].substr(0, 40) + std::string(41, '0')}),
                    {"results in solrun1.txt: 2 records: s 1, g 0, d 0, k 0, k+ 0, n 1\n",
                     "  not solved in this run: nrun12.txt (the records ending in ' n')\n"}},
        AccountCase{"an empty collection",
                    "",
                    {"sudoku-batch: no puzzle found in mypuzzles.txt: the file is empty\n",
                     "results in solrun1.txt: 0 records:"}},
        AccountCase{"already prepared",
                    lines({kPuzzles[0], kPuzzles[1], kPuzzles[1]}),
                    {"collection mypuzzles.txt: 2 puzzles, already prepared (unchanged)\n",
                     "results in solrun1.txt: 2 records:"}}),
    [](const ::testing::TestParamInfo<AccountCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// The built program on a collection of every verdict, in two runs: the
// first three puzzles, then the others as a resumed batch, whose account
// counts the whole result file.
TEST(Account, SaysWhichPuzzlesHaveNoSolutionOrSeveralAlsoAfterAResume) {
  ScratchFolder folder;
  std::string collection;
  for (const VerdictPuzzle& p : verdictPuzzles()) collection += p.puzzle + "\r\n";
  folder.write("mypuzzles.txt", collection);
  auto control = [](int position, int end) {
    const std::string at = std::to_string(position);
    return controlFile("mypuzzles", "run1", at, at, std::to_string(end));
  };

  folder.write("contsusc.txt", control(1, 4));
  RunResult first = runBatch(folder.path());
  ASSERT_EQ(first.status, 0) << first.errors;
  EXPECT_NE(first.errors.find("results in solrun1.txt: 3 records: s 1, g 0, d 0, k 0, k+ 0, n 2\n"
                              "  2 puzzles have no solution: nrun12.txt, nrun13.txt (a digit "
                              "twice in a unit, or no way to fill the grid)\n  not solved"),
            std::string::npos)
      << first.errors;

  folder.write("contsusc.txt", control(4, 0));
  RunResult resumed = runBatch(folder.path(), {"--jobs", "3"});
  ASSERT_EQ(resumed.status, 0) << resumed.errors;
  EXPECT_NE(resumed.errors.find(
                "results in solrun1.txt: 6 records: s 1, g 1, d 0, k 0, k+ 0, n 4\n"
                "  2 puzzles have no solution: record 2, record 3 (a digit twice in a unit, or no "
                "way to fill the grid)\n"
                "  2 puzzles have more than one solution: run14.txt, nrun16.txt; where a solution "
                "is given, it is one of them\n"
                "  1 of the n puzzles has one solution that the method did not find: "
                "`" +
                kProgram + " --csv` lists it\n"),
            std::string::npos)
      << resumed.errors;
}

// The record count the account gives on its "results in" line.
long recordsInAccount(const std::string& errors) {
  size_t at = errors.find("results in solrun1.txt: ");
  if (at == std::string::npos) return -1;
  return std::stol(errors.substr(at + std::string("results in solrun1.txt: ").size()));
}

long recordsOnDisk(const ScratchFolder& folder) {
  return static_cast<long>(readRecords(folder.read("solrun1.txt")).size());
}

// How often `text` holds `part`.
size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A batch started again in its folder counts only its own records (the
// replaced results are not earlier runs of it), and standard error says once,
// and only when it is so, that the results are replaced.
TEST(Account, ABatchStartedAnewCountsOnlyItsOwnRecordsAndSaysOnceWhatItReplaces) {
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  folder.write("mypuzzles.txt", collectionText({kPuzzles[0], kPuzzles[1], kPuzzles[2]}));
  ASSERT_EQ(runBatch(folder.path()).status, 0);
  const std::string ended =
      "sudoku-batch: the batch in this folder had ended; starting it anew: solrun1.txt and the "
      "reports are replaced\n";
  const std::string setBack =
      "sudoku-batch: line 7 is at 1: starting the batch anew: solrun1.txt and the reports are "
      "replaced\n";
  const std::string header = folder.read("solrun1.txt").substr(0, 120);
  const std::string headerOnly = header.substr(0, header.find("\r\n\r\n") + 4);
  const struct {
    const char* name;
    std::string control;
    bool headerOnly;  // what a stop right after the first save of a new batch leaves
    std::string said;
  } cases[] = {
      {"ended", controlFile("mypuzzles", "run1"), false, ended},
      {"set back by hand", controlFile("mypuzzles", "run1", "3", "1", "4"), false, setBack},
      {"header alone", controlFile("mypuzzles", "run1"), true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    folder.write("contsusc.txt", c.control);
    if (c.headerOnly) folder.write("solrun1.txt", headerOnly);
    RunResult run = runBatch(folder.path());
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(recordsInAccount(run.errors), 3) << run.errors;
    EXPECT_EQ(recordsOnDisk(folder), 3);
    EXPECT_EQ(occurrences(run.errors, "starting"), c.said.empty() ? 0u : 1u) << run.errors;
    if (!c.said.empty()) {
      EXPECT_EQ(run.errors.substr(0, c.said.size()), c.said) << run.errors;
    }
  }
}

TEST(Account, AStoppedRunAccountsForWhatItFinished) {
  // Hard puzzles, so that the run is still busy when the signal comes; the
  // signal is sent once the first record is on disk, whenever that is.
  ScratchFolder folder;
  const std::string collection = collectionText(dataPuzzles("HardestDatabase110626.txt", 100));
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  folder.write("mypuzzles.txt", collection);
  // On a terminal the batch waits for a key at its end, so it is still
  // running when the signal comes, however fast the machine.
  ProgramRun run(folder.path(), onTerminal());
  ASSERT_TRUE(run.readUntil([&](const std::string&) { return recordsOnDisk(folder) >= 1; },
                            ProgramRun::kPatience));
  ASSERT_FALSE(run.ended());
  run.signal(SIGTERM);
  ProgramEnd end = run.finish();
  const std::string& errors = end.errors;
  ASSERT_EQ(end.status, 128 + SIGTERM) << errors;
  long account = recordsInAccount(errors);
  long disk = recordsOnDisk(folder);
  // A signal between the record and its tally leaves the account one behind
  // (at 0 when it falls right after the first record).
  EXPECT_GE(account, 0) << "no account of the records\n" << errors;
  EXPECT_TRUE(account == disk || account + 1 == disk) << account << " / " << disk << "\n" << errors;
  EXPECT_NE(errors.find("sudoku-batch: collection mypuzzles.txt:"), std::string::npos) << errors;
  EXPECT_NE(errors.find("  this run: "), std::string::npos) << errors;
}

// The command that solves the puzzle a stop cut short, and the stop message,
// name the program as it was started, here by a relative path with a blank in it, and does its
// job pasted into a shell as it stands, though it changes folder first.
TEST(Account, TheCommandForThePuzzleCutShortWorksPastedAsItStands) {
  // One job, hard puzzles: the stop nearly always finds a puzzle under way.
  // When it falls between two, nothing is cut short, and the test starts
  // again in a new folder.
  const std::string lead = "to solve it alone: ";
  std::optional<ScratchFolder> folder;
  ProgramEnd resumed;
  size_t at = std::string::npos;
  for (int attempt = 0; attempt < 5 && at == std::string::npos; ++attempt) {
    folder.emplace();
    folder->write("contsusc.txt", controlFile("mypuzzles", "run1"));
    folder->write("mypuzzles.txt", collectionText(dataPuzzles("HardestDatabase110626.txt", 100)));
    std::filesystem::create_directory(folder->path() / "my bin");
    std::filesystem::create_symlink(SUDOKU_BINARY, folder->path() / "my bin" / "sudoku-batch");
    ProgramStart start = onTerminal();
    start.program = "./my bin/sudoku-batch";
    start.arguments = {"--jobs", "1"};
    {
      ProgramRun first(folder->path(), start);
      ASSERT_TRUE(first.readUntil([&](const std::string&) { return recordsOnDisk(*folder) >= 1; },
                                  ProgramRun::kPatience));
      ASSERT_FALSE(first.ended());
      first.signal(SIGTERM);
      const ProgramEnd stopped = first.finish();
      ASSERT_EQ(stopped.status, 128 + SIGTERM);
      // The stop message names it so too.
      EXPECT_NE(
          stopped.errors.find("; run '" + (folder->path() / "my bin" / "sudoku-batch").string() +
                              "' again in this folder to "),
          std::string::npos)
          << stopped.errors;
    }
    start = ProgramStart();
    start.program = "./my bin/sudoku-batch";
    ProgramRun second(folder->path(), start);
    resumed = second.finish();
    ASSERT_EQ(resumed.status, 0) << resumed.errors;
    at = resumed.errors.find(lead);
  }
  ASSERT_NE(at, std::string::npos) << resumed.errors;
  const std::string command =
      resumed.errors.substr(at + lead.size(), resumed.errors.find('\n', at) - at - lead.size());
  const std::string program = "'" + (folder->path() / "my bin" / "sudoku-batch").string() + "'";
  EXPECT_NE(command.find(" && " + program + " --new - --name redo --run)"), std::string::npos)
      << command;
  // The folder it makes gets a batch of the one puzzle, solved.
  const std::string redo = command.substr(6, command.find(' ', 6) - 6);  // "mkdir redoN && ..."
  // Run by a shell, as the user pastes it.
  ProgramStart paste;
  paste.executable = "/bin/sh";
  paste.arguments = {"-c", command};
  const ProgramEnd pasted = ProgramRun(folder->path(), paste).finishUnbounded();
  ASSERT_EQ(pasted.status, 0) << command << "\n" << pasted.errors;
  EXPECT_EQ(readRecords(folder->read(redo + "/solredo.txt")).size(), 1u) << command;
}

}  // namespace
}  // namespace sudoku::testing
