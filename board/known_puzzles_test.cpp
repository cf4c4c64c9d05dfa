/*
 * Checks that the built-in puzzle table is consistent in itself and that the lookup accepts exact
 * matches only. Each test fills a Puzzle of its own, so it can overwrite table rows without
 * touching the others, and reads the lookup's result from load.knownSolution.
 */
#include "board/known_puzzles.h"

#include <gtest/gtest.h>

#include <set>

namespace sudoku {
namespace {

Puzzle filled() {
  Puzzle puzzle;
  fillKnownPuzzles(puzzle);
  return puzzle;
}

// Row and column count from 1: row 2, column 3 reads character 9 * 1 + 2 = 11. There is no bounds
// check, so the size assertions must come before the first call.
int digitAt(std::string_view line, int row, int column) {
  return line[9 * (row - 1) + (column - 1)] - '0';
}

TEST(KnownPuzzles, EveryRowHoldsAPuzzleOf21CluesAndAValidSolutionThatAgreesWithIt) {
  Puzzle puzzle = filled();
  for (int row = 1; row <= 10; ++row) {
    const std::string_view given = puzzle.load.knownPuzzles[row][0];
    const std::string_view solution = puzzle.load.knownPuzzles[row][1];
    ASSERT_EQ(given.size(), 81u) << row;
    ASSERT_EQ(solution.size(), 81u) << row;
    int clues = 0;
    for (int k = 0; k < 81; ++k) {
      ASSERT_TRUE(given[k] >= '0' && given[k] <= '9') << row;
      if (given[k] != '0') {
        ++clues;
        EXPECT_EQ(given[k], solution[k]) << "row " << row << " cell " << k + 1;
      }
    }
    EXPECT_EQ(clues, 21) << row;
    for (int unit = 0; unit < 9; ++unit) {
      std::set<int> inRow, inColumn, inBox;
      for (int k = 0; k < 9; ++k) {
        inRow.insert(digitAt(solution, unit + 1, k + 1));
        inColumn.insert(digitAt(solution, k + 1, unit + 1));
        // `unit` picks the box and `k` the cell in it: unit 5, k 7 gives row 3 + 2 + 1 = 6 and
        // column 6 + 1 + 1 = 8.
        inBox.insert(digitAt(solution, unit / 3 * 3 + k / 3 + 1, unit % 3 * 3 + k % 3 + 1));
      }
      std::set<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9};
      EXPECT_EQ(inRow, all) << "table row " << row << " grid row " << unit + 1;
      EXPECT_EQ(inColumn, all) << "table row " << row << " column " << unit + 1;
      EXPECT_EQ(inBox, all) << "table row " << row << " box " << unit + 1;
    }
  }
  for (int row : {0, 11, 12, 13, 14, 15}) {
    EXPECT_EQ(puzzle.load.knownPuzzles[row][0], "") << row;
    EXPECT_EQ(puzzle.load.knownPuzzles[row][1], "") << row;
  }
}

TEST(KnownPuzzles, LookUpMatchesOnlyTheExactLine) {
  Puzzle puzzle = filled();
  const std::string row7 =
      "300000002010080070006000400000007000800010300000905080004000000053070010200000006";
  // The same puzzle with dots for its empty cells, which must count as a different line.
  std::string dotted = row7;
  for (char& c : dotted) {
    if (c == '0') c = '.';
  }
  struct Case {
    std::string line;
    std::string_view solution;
  } cases[] = {
      {row7, puzzle.load.knownPuzzles[7][1]},
      {std::string(puzzle.load.knownPuzzles[1][0]), puzzle.load.knownPuzzles[1][1]},
      {std::string(puzzle.load.knownPuzzles[10][0]), puzzle.load.knownPuzzles[10][1]},
      {dotted, ""},
      {row7 + " ", ""},
      {" " + row7, ""},
      {row7.substr(0, 80), ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    // Preset so that a lookup which leaves the field alone on a miss fails the cases expecting "".
    puzzle.load.knownSolution = "stale";
    lookUpKnownPuzzle(puzzle, c.line);
    EXPECT_EQ(puzzle.load.knownSolution, c.solution) << '"' << c.line << '"';
  }
  // The cases take their expected solutions from the table itself; this ties row 7 to literal
  // digits.
  EXPECT_EQ(puzzle.load.knownPuzzles[7][1].substr(0, 9), "348756192");
}

TEST(KnownPuzzles, TheLastMatchingRowWinsAndRowZeroIsNeverExamined) {
  Puzzle puzzle = filled();
  const std::string line(puzzle.load.knownPuzzles[3][0]);
  // Row 3's puzzle now stands in two rows, and the higher one must win.
  puzzle.load.knownPuzzles[13] = {line, "later"};
  lookUpKnownPuzzle(puzzle, line);
  EXPECT_EQ(puzzle.load.knownSolution, "later");

  // Row 0 would match here, and "later" is still in the field, so "" shows both that the row is
  // skipped and that the old result is cleared.
  puzzle.load.knownPuzzles[0] = {"zero", "never"};
  lookUpKnownPuzzle(puzzle, "zero");
  EXPECT_EQ(puzzle.load.knownSolution, "");
}

}  // namespace
}  // namespace sudoku
