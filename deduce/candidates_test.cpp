/*
 * Checks marking and naked singles apart and then together. The marking cases place values on a
 * grid, run markCandidates and compare one cell's flags as a string of digits. The singles cases
 * write flags straight into row 1 without marking, so findNakedSingles is judged on its own, even
 * on flags no legal grid would give. The last test chains the two in the order they depend on:
 * values, marking, then the search.
 */
#include "deduce/candidates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_grid.h"

namespace sudoku {
namespace {

using testing::digitsOf;
using testing::puzzleFromLine;

// Row and column count from 1, as the indices of puzzle.cells do.
struct Placed {
  int row, column, value;
};

/// An otherwise empty grid holding the given values.
Puzzle gridWith(std::initializer_list<Placed> values) {
  Puzzle puzzle = puzzleFromLine("");
  // Only values are set here; a test that needs flags matching them has to call markCandidates
  // afterwards.
  for (const Placed& p : values)
    puzzle.cells[p.row][p.column].value = static_cast<uint8_t>(p.value);
  return puzzle;
}

struct MarkCase {
  // Becomes part of the generated test's name, so it must be unique within the suite and hold only
  // letters, digits or underscores.
  const char* name;
  std::vector<Placed> values;
  int row, column;
  const char* expected;  ///< the cell's candidates afterwards
};

class MarkCandidatesCase : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MarkCandidatesCase, FlagsTheDigitsItsUnitsLack) {
  const MarkCase& test = GetParam();
  Puzzle puzzle = puzzleFromLine("");
  for (const Placed& p : test.values)
    puzzle.cells[p.row][p.column].value = static_cast<uint8_t>(p.value);
  markCandidates(puzzle);
  EXPECT_EQ(textString(puzzle.cells[test.row][test.column].candidates), test.expected);
}

// In AllThreeUnits, row 4 holds 1 and 2, column 2 holds 3 and 4, and the box adds 5 and 6, which
// leaves 789. In NoDigitLeft the row takes 1 to 8 and column 9 takes 9, so an empty cell ends up
// without flags, just like a filled one.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkCandidatesCase,
    ::testing::Values(MarkCase{"EmptyGrid", {}, 5, 5, "123456789"},
                      MarkCase{"SameRow", {{1, 1, 5}}, 1, 9, "12346789"},
                      MarkCase{"SameColumn", {{1, 1, 5}}, 9, 1, "12346789"},
                      MarkCase{"BoxOnly", {{1, 1, 5}}, 3, 3, "12346789"},
                      MarkCase{"OtherUnits", {{1, 1, 5}}, 5, 5, "123456789"},
                      MarkCase{"FilledCellHasNone", {{1, 1, 5}}, 1, 1, ""},
                      MarkCase{"AllThreeUnits",
                               {{4, 1, 1}, {4, 9, 2}, {1, 2, 3}, {9, 2, 4}, {5, 3, 5}, {6, 1, 6}},
                               4,
                               2,
                               "789"},
                      MarkCase{"NoDigitLeft",
                               {{1, 1, 1},
                                {1, 2, 2},
                                {1, 3, 3},
                                {1, 4, 4},
                                {1, 5, 5},
                                {1, 6, 6},
                                {1, 7, 7},
                                {1, 8, 8},
                                {5, 9, 9}},
                               1,
                               9,
                               ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MarkCandidates, StartsFromScratchAndIgnoresPairMarks) {
  Puzzle puzzle = gridWith({{1, 1, 5}});
  puzzle.cells[1][1].candidates = digitsOf("5");  // a naked single's flag left over
  puzzle.cells[2][5].candidates = digitsOf("1");  // a stale, wrong flag
  puzzle.cells[2][5].pairMarks = digitsOf("34");
  markCandidates(puzzle);
  EXPECT_EQ(puzzle.cells[1][1].candidates, 0);
  // Cell (2,5) shares no unit with the 5 at (1,1), so all nine digits return and the stale flag
  // does not narrow them.
  EXPECT_EQ(textString(puzzle.cells[2][5].candidates), "123456789");
  EXPECT_EQ(puzzle.cells[2][5].pairMarks, digitsOf("34"));
}

TEST(MarkCandidates, BoxIsFoundThroughTheStoredBounds) {
  Puzzle puzzle = gridWith({{1, 1, 5}});
  // Cell (3,3) meets the 5 only through its box, so without bounds it gets 5 back, while (2,2)
  // still loses it.
  puzzle.cells[3][3].boxBoundsSet = false;
  markCandidates(puzzle);
  EXPECT_EQ(textString(puzzle.cells[3][3].candidates), "123456789");
  EXPECT_EQ(textString(puzzle.cells[2][2].candidates), "12346789");
}

struct SinglesCase {
  const char* name;
  std::vector<std::pair<int, const char*>> flags;  ///< column of row 1, its flags
  std::string valuesOfRow1;                        ///< afterwards, '0' for empty
  int found;
};

class NakedSinglesCase : public ::testing::TestWithParam<SinglesCase> {};

TEST_P(NakedSinglesCase, FillsEveryCellWithOneFlag) {
  const SinglesCase& test = GetParam();
  Puzzle puzzle = puzzleFromLine("");
  for (auto [column, flags] : test.flags) puzzle.cells[1][column].candidates = digitsOf(flags);
  EXPECT_EQ(findNakedSingles(puzzle), test.found);
  EXPECT_EQ(puzzle.passes.nakedSinglesFound, test.found);
  // The first nine characters are row 1; a cell filled elsewhere would show up in the count
  // instead.
  EXPECT_EQ(testing::valuesLine(puzzle).substr(0, 9), test.valuesOfRow1);
  for (auto [column, flags] : test.flags) {
    EXPECT_EQ(puzzle.cells[1][column].candidates, digitsOf(flags)) << "flags stay as they were";
  }
}

// In Mixed, the 5 placed in column 5 does not reduce its neighbour's "56" to 6, since flags change
// only at the next marking.
INSTANTIATE_TEST_SUITE_P(
    Cases, NakedSinglesCase,
    ::testing::Values(SinglesCase{"OnlySeven", {{4, "7"}}, "000700000", 1},
                      SinglesCase{"TwoFlags", {{4, "17"}}, "000000000", 0},
                      SinglesCase{"NoFlags", {}, "000000000", 0},
                      // Each cell reads only its own flags: both take 3 in one scan.
                      SinglesCase{"SameDigitTwice", {{1, "3"}, {2, "3"}, {9, "9"}}, "330000009", 3},
                      SinglesCase{"Mixed", {{1, "12"}, {5, "5"}, {6, "56"}}, "000050000", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The 4 leaves its own cell without flags, so the search must hand back the old value; every other
// cell keeps at least eight flags, hence a count of 0.
TEST(NakedSingles, FilledCellsKeepTheirValues) {
  Puzzle puzzle = gridWith({{2, 2, 4}});
  markCandidates(puzzle);
  findNakedSingles(puzzle);
  EXPECT_EQ(puzzle.cells[2][2].value, 4);
  EXPECT_EQ(puzzle.passes.nakedSinglesFound, 0);
}

}  // namespace
}  // namespace sudoku
