/*
 * Checks loading of a puzzle's nine rows from the work file into the cell table, and what the
 * loader leaves behind. Each test builds a fixture that clears the tables, puts the given text in
 * the work file and runs a first load, then inspects the puzzle and the flushed file. The parsing
 * step is not run, so the loader meets the row text exactly as the test wrote it. One test loads a
 * second time on the same puzzle and session to show what a reload must preserve.
 */
#include "board/loader.h"

#include <gtest/gtest.h>

#include "board/known_puzzles.h"
#include "tests/test_session.h"

namespace sudoku {
namespace {

// Holds 21 clues, four of them in the first two rows; the counts expected below derive from that.
const std::string kPuzzle =
    "003080000700200000060009010000000003000005960090000054010004500800030000002700000";

// Needs 81 characters: substr throws once a row would start past the end of the line.
std::string rowsOf(const std::string& line) {
  std::string text;
  for (int r = 0; r < 9; ++r) text += line.substr(9 * r, 9) + "\r\n";
  return text;
}

struct Loaded {
  testing::TestSession t;
  Puzzle puzzle;
  LoadOutcome outcome;

  // The known solution must be set before the load, which copies its first row into the table.
  Loaded(const std::string& workText, const std::string& knownSolution = "") {
    puzzle.reportName = "run5.txt";
    puzzle.load.knownSolution = knownSolution;
    clearTables(puzzle, t.session);
    t.session.workFile.writeTransient(workText);
    outcome = loadPuzzle(puzzle, t.session, true);
    // The version that stays goes to disk with the puzzle's files.
    t.session.workFile.flush();
  }
};

TEST(LoadPuzzle, FillsValuesColoursBoundsAndTheWorkFile) {
  Loaded l(rowsOf(kPuzzle));
  ASSERT_EQ(l.outcome, LoadOutcome::Loaded);
  EXPECT_EQ(l.puzzle.load.knownCells, 21);
  EXPECT_EQ(l.puzzle.load.puzzleLine, kPuzzle);
  EXPECT_EQ(l.puzzle.cells[1][3].value, 3);
  EXPECT_EQ(l.puzzle.cellColour[1][3], 10);
  EXPECT_EQ(l.puzzle.cellColour[1][1], 7);
  // Rows 4 to 6 and columns 7 to 9 form one box, so its nine cells share the bounds 4, 6, 7 and 9.
  for (int r = 4; r <= 6; ++r) {
    for (int c = 7; c <= 9; ++c) {
      EXPECT_EQ(layerValue(l.puzzle.cells, r, c, 10, 0), 4);
      EXPECT_EQ(layerValue(l.puzzle.cells, r, c, 11, 0), 6);
      EXPECT_EQ(layerValue(l.puzzle.cells, r, c, 12, 0), 7);
      EXPECT_EQ(layerValue(l.puzzle.cells, r, c, 13, 0), 9);
    }
  }
  std::string work = l.t.scratch.read("test.txt");
  std::string expected = rowsOf(kPuzzle) + "\r\ntest.txt\r\n";
  expected += " 0  0  3  0  8  0  0  0  0 \r\n";
  EXPECT_EQ(work.substr(0, expected.size()), expected);
  int lines = 0;
  for (char ch : work) lines += ch == '\n';
  // Nine rows as read, an empty line, the file name and nine rows of values make 20.
  EXPECT_EQ(lines, 20);
  EXPECT_EQ(l.puzzle.load.givenValues[1][3], 3);
}

TEST(LoadPuzzle, NonDigitsAndShortRowsAreEmptyCells) {
  std::string text = "5.3 7....\r\n";
  for (int r = 0; r < 8; ++r) text += "12\r\n";
  Loaded l(text);
  // Element 0 is padding, so that the index equals the column, which counts from 1.
  int expected[10] = {0, 5, 0, 3, 0, 7, 0, 0, 0, 0};
  for (int c = 1; c <= 9; ++c) EXPECT_EQ(l.puzzle.cells[1][c].value, expected[c]) << c;
  EXPECT_EQ(l.puzzle.cells[2][3].value, 0);
  EXPECT_EQ(l.puzzle.load.rows[0], "5.3 7....");
}

TEST(LoadPuzzle, SixteenCluesAreTurnedAwaySeventeenAreLoaded) {
  std::string seventeen = kPuzzle;
  // Blanking the first four clues (3, 8, 7, 2) leaves 21 - 4 = 17, the fewest accepted.
  int removed = 0;
  for (char& ch : seventeen) {
    if (ch != '0' && removed < 4) {
      ch = '0';
      ++removed;
    }
  }
  EXPECT_EQ(Loaded(rowsOf(seventeen)).outcome, LoadOutcome::Loaded);

  std::string sixteen = seventeen;
  *std::find_if(sixteen.begin(), sixteen.end(), [](char ch) { return ch != '0'; }) = '0';
  Loaded l(rowsOf(sixteen));
  EXPECT_EQ(l.outcome, LoadOutcome::Rejected);
  // The count is stored before the threshold is checked, so a rejected puzzle still has it.
  EXPECT_EQ(l.puzzle.load.knownCells, 16);
  // The loader only says so; the record and report are written by whoever solves the puzzle.
  EXPECT_EQ(l.t.scratch.files().size(), 1u);
  EXPECT_TRUE(l.t.scratch.has("test.txt"));
}

TEST(LoadPuzzle, EmptyGridHasNoClues) {
  Loaded l("\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
  EXPECT_EQ(l.outcome, LoadOutcome::Rejected);
  EXPECT_EQ(l.puzzle.load.knownCells, 0);
}

TEST(LoadPuzzle, KnownSolutionFillsRowOneAfterTheCount) {
  const std::string solution =
      "143587296789216345265349817574698123321475968698123754917864532856932471432751689";
  Loaded l(rowsOf(kPuzzle), solution);
  for (int c = 1; c <= 9; ++c) EXPECT_EQ(l.puzzle.cells[1][c].value, solution[c - 1] - '0');
  EXPECT_EQ(l.puzzle.load.knownCells, 21);
  EXPECT_EQ(l.puzzle.cellColour[1][1], 7);   // filled from the solution, not a clue
  EXPECT_EQ(l.puzzle.cellColour[1][3], 10);  // a clue
  EXPECT_EQ(l.puzzle.load.puzzleLine, kPuzzle);
  std::string work = l.t.scratch.read("test.txt");
  EXPECT_EQ(work.substr(0, 11), "003080000\r\n");
  // The rows as read keep the blanks, while the value listing shows the solution's first row.
  EXPECT_NE(work.find("test.txt\r\n 1  4  3  5  8  7  2  9  6 \r\n"), std::string::npos);
}

TEST(LoadPuzzle, ReloadKeepsTheFirstLoadsCountAndLine) {
  Loaded l(rowsOf(kPuzzle));
  // Marks the search as begun, which stops the loader from overwriting givenValues.
  l.puzzle.guessOutcome.entered = true;
  std::string trial = kPuzzle;
  trial[0] = '1';
  clearTables(l.puzzle, l.t.session);
  l.t.session.workFile.writeTransient(rowsOf(trial));
  ASSERT_EQ(loadPuzzle(l.puzzle, l.t.session, false), LoadOutcome::Loaded);
  EXPECT_EQ(l.puzzle.load.knownCells, 21);
  // Clearing reset the count to 0, so this is 21 + 1; without it the rows would add up to 43.
  EXPECT_EQ(l.puzzle.load.clues, 22);
  EXPECT_EQ(l.puzzle.load.puzzleLine, kPuzzle);
  EXPECT_EQ(l.puzzle.cellColour[1][1], 10);
  EXPECT_EQ(l.puzzle.load.givenValues[1][1], 0);  // the first load's grid stays
}

}  // namespace
}  // namespace sudoku
