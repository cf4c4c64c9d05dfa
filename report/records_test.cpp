/*
 * Checks the record writer through the files it leaves in a scratch folder. A rejected puzzle
 * passes through the loader before the writer gets it, so its report and record are compared with
 * the rows as the load kept them. The other tests call the writer directly, for the header of a
 * new result file and for the names of solved reports. Each sets the output name first, because
 * the result file's name is derived from it.
 */
#include "report/records.h"

#include <gtest/gtest.h>

#include "board/loader.h"
#include "tests/test_session.h"

namespace sudoku {
namespace {

const std::string kPuzzle =
    "003080000700200000060009010000000003000005960090000054010004500800030000002700000";
const std::string kSixteenFiller =
    "161616161616161616161616161616161616161616161616161616161616161616161616161616161";

std::string rowsOf(const std::string& line) {
  std::string text;
  for (int r = 0; r < 9; ++r) text += line.substr(9 * r, 9) + "\r\n";
  return text;
}

// A puzzle with fewer than 17 clues, as the loader turns it away.
struct Rejected {
  testing::TestSession t;
  // Declared after the session: members are built in this order, and the writer keeps a reference
  // to the session's folder.
  RecordWriter records{t.session.folder};
  Puzzle puzzle;

  explicit Rejected(const std::string& workText) {
    records.setOutputName("run");
    puzzle.reportName = "run5.txt";
    clearTables(puzzle, t.session);
    t.session.workFile.writeTransient(workText);
    // The writer takes its rows from what this load left in the puzzle, so the load has to come
    // before writeRejected.
    EXPECT_EQ(loadPuzzle(puzzle, t.session, true), LoadOutcome::Rejected);
    records.writeRejected(puzzle);
  }
};

TEST(RecordWriter, RejectedPuzzleGetsItsReportAndSixteenFiller) {
  std::string sixteen = kPuzzle;
  // kPuzzle has 21 clues; blanking the first five (3, 8, 7, 2 and 6) leaves 16, one below the
  // limit of 17.
  for (int removed = 0; char& ch : sixteen) {
    if (ch != '0' && removed < 5) {
      ch = '0';
      ++removed;
    }
  }
  Rejected r(rowsOf(sixteen));
  std::string report =
      "This sudoku cannot be solved by Zorvaldine Quibtorp\r\n"
      "A valid sudoku with less than 17 clues has not yet been found\r\n\r\n" +
      rowsOf(sixteen) + "\r\nSudoku has  16  clues.\r\n";
  EXPECT_EQ(r.t.scratch.read("nrun5.txt"), report);
  EXPECT_EQ(r.t.scratch.read("solrun.txt"), sixteen + " n\r\n" + kSixteenFiller + "\r\n");
}

TEST(RecordWriter, RejectedRecordKeepsTheRowsAsRead) {
  // Short rows and non-digits stay in the record as the load read them.
  Rejected r("\r\n12\r\n5.3\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
  // The clues are 1, 2, 5 and 3: the point is not counted, yet it stays in the record line
  // "125.3".
  EXPECT_NE(r.t.scratch.read("nrun5.txt").find("Sudoku has  4  clues.\r\n"), std::string::npos);
  EXPECT_EQ(r.t.scratch.read("solrun.txt"), "125.3 n\r\n" + kSixteenFiller + "\r\n");
}

TEST(RecordWriter, NewResultFileHasTheHeaderOnly) {
  testing::TestSession t;
  t.scratch.write("solrun.txt", "an earlier batch\r\n");
  RecordWriter records(t.session.folder);
  records.setOutputName("run");
  EXPECT_EQ(records.resultFile(), "solrun.txt");
  records.startResultFile(t.session.folder);
  EXPECT_EQ(t.scratch.read("solrun.txt"),
            "07-01-2008\r\n"
            "s=simple (newspaper level); g=guessing required; d=more difficult; k=needs crusher; "
            "n=not solved\r\n\r\n");
}

TEST(RecordWriter, SolvedReportNames) {
  testing::TestSession t;
  RecordWriter records(t.session.folder);
  struct Case {
    const char* output;
    int outerDigitPos;
    const char* knownSolution;
    const char* name;
  } cases[] = {{"run", 0, "", "run3.txt"},
               {"run", 2, "", "krun3.txt"},
               {"run", 0, "1", "srun3.txt"},
               {"run", 1, "1", "skrun3.txt"},
               {"not", 1, "1", "noprint.txt"}};
  for (const Case& c : cases) {
    records.setOutputName(c.output);
    Puzzle puzzle;
    puzzle.reportName = std::string(c.output) + "3.txt";
    // Here outerDigitPos only decides whether there is an outer cell. setCell is filled in every
    // case, so the plain "run3.txt" shows that it brings no prefix by itself.
    if (c.outerDigitPos > 0) puzzle.crusherOutcome.outerCell = CellPlace{1, 1};
    puzzle.crusherOutcome.setCell = CellPlace{2, 2};
    GuessOutcome guessing;
    guessing.entered = true;
    EXPECT_EQ(records.solvedReportFile(
                  puzzle, classifySolved(guessing, puzzle.crusherOutcome, *c.knownSolution != 0)),
              c.name);
  }
}

}  // namespace
}  // namespace sudoku
