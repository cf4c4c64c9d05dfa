// The program as a user runs it: whole batches in a scratch folder, no input.
#include <gtest/gtest.h>

#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/easy_puzzles.h"
#include "text/escape.h"

namespace sudoku::testing {
namespace {

// The reference keeps the array type, which the range-for over kPuzzles below needs; a plain
// `auto` would decay to a pointer.
const auto& kPuzzles = kEasyPuzzles;

// The collection as a user supplies it, before a batch has added its copy of the last puzzle.
std::string threePuzzles() {
  return kPuzzles[0] + "\r\n" + kPuzzles[1] + "\r\n" + kPuzzles[2] + "\r\n";
}

TEST(Batch, ThreePuzzlesFromStartToEnd) {
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1", "1", "1", "0"));
  folder.write("mypuzzles.txt", threePuzzles());
  RunResult run = runBatch(folder.path());
  ASSERT_EQ(run.status, 0) << run.errors;

  // The message counts the collection's lines after the batch has added its copy: three puzzles
  // give 4.
  EXPECT_NE(run.output.find("4 sudokus have been elaborated, hit any key to stop the program"),
            std::string::npos)
      << run.output;
  // The batch appends the last puzzle once more, and that copy stays in the collection after the
  // end. The control file, in contrast, is back at its starting numbers, so its text equals what
  // was written above.
  EXPECT_EQ(folder.read("mypuzzles.txt"), threePuzzles() + kPuzzles[2] + "\r\n");
  EXPECT_EQ(folder.read("contsusc.txt"), controlFile("mypuzzles", "run1", "1", "1", "0"));
  std::string result = folder.read("solrun1.txt");
  EXPECT_EQ(result.substr(0, 12), "07-01-2008\r\n");
  for (const std::string& puzzle : kPuzzles) {
    EXPECT_NE(result.find(std::string(puzzle) + " s\r\n"), std::string::npos) << puzzle;
  }
  EXPECT_TRUE(folder.has("run11.txt"));
  EXPECT_TRUE(folder.has("run12.txt"));
  EXPECT_TRUE(folder.has("run13.txt"));
  // The appended copy is counted but gets no report of its own, so the numbers stop at 13.
  EXPECT_FALSE(folder.has("run14.txt"));
  EXPECT_FALSE(folder.has("test.txt"));
  EXPECT_FALSE(folder.has("buffer.txt"));
}

TEST(Batch, ResumesWithThePuzzleAfterTheSavedPosition) {
  // As left by a run stopped while it solved puzzle 2: the control file
  // already points at puzzle 3.
  ScratchFolder folder;
  // Report 3, position 3, count 4: the count includes the appended copy, so the collection below
  // is written with that copy already in place. Only puzzle 3 is then left to solve, and its
  // report takes the saved number 3.
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1", "3", "3", "4"));
  folder.write("mypuzzles.txt", threePuzzles() + kPuzzles[2] + "\r\n");
  RunResult run = runBatch(folder.path());
  ASSERT_EQ(run.status, 0) << run.errors;
  std::string result = folder.read("solrun1.txt");
  EXPECT_EQ(result.find(kPuzzles[0]), std::string::npos);
  EXPECT_EQ(result.find(kPuzzles[1]), std::string::npos);
  EXPECT_NE(result.find(kPuzzles[2]), std::string::npos);
  EXPECT_TRUE(folder.has("run13.txt"));
  EXPECT_FALSE(folder.has("run12.txt"));
  EXPECT_FALSE(folder.has("mypuzzles.bak"));  // already prepared: left unchanged
}

TEST(Batch, OutputNameNotSendsReportsToNoprint) {
  ScratchFolder folder;
  // Reports start at 5, so the first puzzle would be not5.txt under an ordinary name, and the grid
  // of 81 zeros after it takes number 6.
  folder.write("contsusc.txt", controlFile("mypuzzles", "not", "5", "1", "0"));
  folder.write("mypuzzles.txt", kPuzzles[0] + "\r\n" + std::string(81, '0') + "\r\n");
  RunResult run = runBatch(folder.path());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(folder.has("solnot.txt"));
  EXPECT_FALSE(folder.has("noprint.txt"));  // deleted at the end of the batch
  EXPECT_TRUE(folder.has("nnot6.txt"));     // the empty grid, numbered 6
  EXPECT_FALSE(folder.has("not5.txt"));
}

TEST(Batch, PuzzlesWithFewerThanSeventeenCluesAreTurnedAway) {
  // Both lines are padded with zeros to 81 characters: 40 + 41 here, 9 + 72 below. The first 40
  // characters of this puzzle must hold exactly 16 clues, one under the limit; another first
  // puzzle in the table may need a different cut.
  std::string sixteen = kPuzzles[0].substr(0, 40) + std::string(41, '0');
  std::string five = "123450000" + std::string(72, '0');
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1", "1", "1", "0"));
  folder.write("mypuzzles.txt", sixteen + "\r\n" + five + "\r\n");
  RunResult run = runBatch(folder.path());
  ASSERT_EQ(run.status, 0) << run.errors;

  // A record keeps its two lines even when nothing was solved: this fixed text stands where the
  // solution would.
  const std::string filler(
      "161616161616161616161616161616161616161616161616161616161616161616161616161616161");
  EXPECT_EQ(folder.read("solrun1.txt"),
            "07-01-2008\r\ns=simple (newspaper level); g=guessing required; d=more difficult; "
            "k=needs crusher; n=not solved\r\n\r\n" +
                sixteen + " n\r\n" + filler + "\r\n" + five + " n\r\n" + filler + "\r\n");
  std::string report = folder.read("nrun12.txt");
  // 53 is the 51 characters of the sentence plus CR LF, so the report has to open with exactly
  // this line.
  EXPECT_EQ(report.substr(0, 53), "This sudoku cannot be solved by Zorvaldine Quibtorp\r\n");
  EXPECT_NE(report.find("\r\n" + five.substr(0, 9) + "\r\n"), std::string::npos);
  EXPECT_NE(report.find("Sudoku has  5  clues.\r\n"), std::string::npos);
  EXPECT_NE(folder.read("nrun11.txt").find("Sudoku has  16  clues.\r\n"), std::string::npos);
  EXPECT_FALSE(folder.has("run11.txt"));

  // The final screen: the end message stands on row 10.
  std::vector<std::string> rows;
  // Splits the screen at LF; text after the last LF is dropped. Row 10 is rows[9], which is why
  // the size is asserted before the index is used.
  for (size_t start = 0, end; (end = run.output.find('\n', start)) != std::string::npos;
       start = end + 1) {
    rows.push_back(run.output.substr(start, end - start));
  }
  ASSERT_GE(rows.size(), 10u) << run.output;
  EXPECT_EQ(rows[9], "3 sudokus have been elaborated, hit any key to stop the program");
  EXPECT_EQ(folder.read("contsusc.txt"), controlFile("mypuzzles", "run1", "1", "1", "0"));
  EXPECT_FALSE(folder.has("test.txt"));
  EXPECT_FALSE(folder.has("buffer.txt"));
}

// All the runs share one folder without a control file, so the final check that it is still empty
// covers each of them.
TEST(Batch, ArgumentsNeverStartABatch) {
  ScratchFolder folder;
  RunResult help = runBatch(folder.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("contsusc.txt"), std::string::npos);
  EXPECT_NE(help.output.find("man sudoku-batch"), std::string::npos);
  RunResult shortHelp = runBatch(folder.path(), {"-h"});
  EXPECT_EQ(shortHelp.status, 0);
  EXPECT_EQ(shortHelp.output, help.output);
  RunResult version = runBatch(folder.path(), {"--version"});
  EXPECT_EQ(version.status, 0);
  // rfind with position 0 can match only at the start, so a result of 0 means the output begins
  // with this text.
  EXPECT_EQ(version.output.rfind("sudoku-batch ", 0), 0u);
  // Help wins over the arguments before it.
  RunResult lateHelp = runBatch(folder.path(), {"-j2", "--help"});
  EXPECT_EQ(lateHelp.status, 0);
  EXPECT_EQ(lateHelp.output, help.output);
  // A refused argument: the reason first, then only the synopsis.
  RunResult other = runBatch(folder.path(), {"mypuzzles"});
  EXPECT_EQ(other.status, 2);
  EXPECT_EQ(other.errors.rfind("sudoku-batch: unknown argument 'mypuzzles'; to make a batch from a "
                               "puzzle file: " +
                                   shellWord(SUDOKU_BINARY) + " --new mypuzzles\nusage: ",
                               0),
            0u)
      << other.errors;
  const std::string tail = "(sudoku-batch --help tells more)\n";
  EXPECT_TRUE(other.errors.ends_with(tail)) << other.errors;
  // No blank line may appear, which keeps the longer help text from slipping in between the reason
  // and the closing hint.
  EXPECT_EQ(other.errors.find("\n\n"), std::string::npos) << other.errors;
  EXPECT_TRUE(folder.files().empty());
}

// One row of the fault table. `name` serves twice: in failure messages through PrintTo, and as the
// test's suffix once made into an identifier.
struct FaultCase {
  const char* name;
  std::string control;  // "" for no control file
  bool collection;      // write mypuzzles.txt
  std::string message;  // part of the error message
  bool beforeAnyWrite;  // the failure comes before start-up writes anything
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FaultCase; otherwise a failure would show the struct's raw bytes.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class BatchFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(BatchFault, StopsWithAClearErrorAndWritesNothingMore) {
  const FaultCase& c = GetParam();
  ScratchFolder folder;
  if (!c.control.empty()) folder.write("contsusc.txt", c.control);
  if (c.collection) folder.write("mypuzzles.txt", threePuzzles());
  auto before = folder.files();
  RunResult run = runBatch(folder.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
  // Comparing whole snapshots catches new, changed and deleted files alike. The check is skipped
  // where start-up may already have completed the collection before it finds the fault.
  if (c.beforeAnyWrite) {
    EXPECT_EQ(folder.files(), before);
  }
  // Holds for the missing control file too, since read() gives "" for a file that is not there. In
  // the other cases the faulty file must be left just as the user wrote it.
  EXPECT_EQ(folder.read("contsusc.txt"), c.control);
}

// In the last case the control file claims 20 puzzles at position 9, while the three puzzles plus
// the appended copy make 4 lines. The message names that 4, so the copy is counted before the
// fault is reported, hence the `false`.
INSTANTIATE_TEST_SUITE_P(
    Faults, BatchFault,
    ::testing::Values(
        FaultCase{"missing control file", "", true,
                  "sudoku-batch: cannot open 'contsusc.txt': No such file or directory\n  this "
                  "folder holds no batch: " +
                      shellWord(SUDOKU_BINARY) + " --new FILE makes one from a puzzle file\n",
                  true},
        FaultCase{"missing collection", controlFile("mypuzzles", "run1", "1", "1", "0"), false,
                  "cannot open 'mypuzzles.txt': No such file or directory", true},
        FaultCase{"comma in a control line", "mypuzzles\r\n-,x\r\nrun1\r\n", true,
                  "line 2 holds a comma", true},
        FaultCase{"path in the output name", controlFile("mypuzzles", "../run1"), true,
                  "line 3 (\"../run1\") must be a plain file name", true},
        FaultCase{"dot dot as collection", controlFile("..", "run1"), true,
                  "line 1 (\"..\") must be a plain file name", true},
        FaultCase{
            "position past the end", controlFile("mypuzzles", "run1", "1", "9", "20"), true,
            "'contsusc.txt': line 9 (20) counts past the end of mypuzzles.txt, which holds 4 lines",
            false}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
      std::string name = info.param.name;
      // GoogleTest accepts only letters, digits and underscores here, so "missing control file"
      // becomes "missing_control_file". Names must still differ after this replacement. The cast
      // matters because std::isalnum is undefined for negative values.
      for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

}  // namespace
}  // namespace sudoku::testing
