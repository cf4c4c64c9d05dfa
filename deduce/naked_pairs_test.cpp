#include "deduce/naked_pairs.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "deduce/candidates.h"
#include "deduce/pass_loop.h"
#include "deduce/test_grid.h"

namespace sudoku {
namespace {

using testing::digitsOf;
using testing::puzzleFromLine;

/// Nine lines of nine blank-separated tokens, one per cell: digits, or "." for
/// none. Gives the 81 digit sets.
Grid<DigitSet> gridOfSets(const std::vector<std::string>& lines) {
  Grid<DigitSet> sets{};
  for (int r = 1; r <= 9; ++r) {
    std::istringstream in(lines.at(static_cast<size_t>(r - 1)));
    std::string token;
    for (int c = 1; c <= 9 && in >> token; ++c) sets[r][c] = digitsOf(token);
  }
  return sets;
}

std::string setsToString(const Grid<DigitSet>& sets) {
  std::string out;
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      out += sets[r][c] != 0 ? textString(sets[r][c]) : ".";
      out += c < 9 ? " " : "\n";
    }
  }
  return out;
}

struct PairCase {
  const char* name;
  std::vector<std::string> texts;  ///< the cell texts
  std::vector<std::string> marks;  ///< the pair marks expected afterwards
};

const std::string kDots = ". . . . . . . . .";

const PairCase kPairCases[] = {
    {"RowPairAndThirdCell",
     {"25 . . 25 . . 258 . 7", kDots, kDots, kDots, kDots, kDots, kDots, kDots, kDots},
     {". 25 25 . 25 25 25 25 25", kDots, kDots, kDots, kDots, kDots, kDots, kDots, kDots}},
    {"ColumnPair",
     {"14 . . . . . . . .", kDots, kDots, "14 . . . . . . . .", kDots, kDots, "149 . . . . . . . .",
      kDots, kDots},
     {". . . . . . . . .", "14 . . . . . . . .", "14 . . . . . . . .", ". . . . . . . . .",
      "14 . . . . . . . .", "14 . . . . . . . .", "14 . . . . . . . .", "14 . . . . . . . .",
      "14 . . . . . . . ."}},
    {"ThreeCellsOneText",
     {". . 37 . . 37 . . 37", kDots, kDots, kDots, kDots, kDots, kDots, kDots, kDots},
     {"37 37 . 37 37 . 37 37 .", kDots, kDots, kDots, kDots, kDots, kDots, kDots, kDots}},
    {"NotPairs",
     {"123 . . 123 . . 5 . .", kDots, kDots, kDots, kDots, kDots, kDots, kDots, kDots},
     {kDots, kDots, kDots, kDots, kDots, kDots, kDots, kDots, kDots}},
    {"RowWithTwoPairs",
     {kDots, kDots, kDots, kDots, "12 34 . 12 34 . . . 9", kDots, kDots, kDots, kDots},
     {kDots, kDots, kDots, kDots, "34 12 1234 34 12 1234 1234 1234 1234", kDots, kDots, kDots,
      kDots}},
    // Box 1 holds 12 at (1,1) and (2,2), 34 at (1,3) and (3,2); no row or
    // column holds a pair. The pair whose earlier cell is later wins: 34.
    {"BoxWithTwoPairs",
     {"12 . 34 . . . . . .", ". 12 . . . . . . .", ". 34 . . . . . . .", kDots, kDots, kDots, kDots,
      kDots, kDots},
     {"34 34 . . . . . . .", "34 34 34 . . . . . .", "34 . 34 . . . . . .", kDots, kDots, kDots,
      kDots, kDots, kDots}},
    // A pair in one row and one box is marked by both.
    {"RowAndBox",
     {kDots, kDots, kDots, kDots, kDots, kDots, ". . . . . . 5 69 69", kDots, kDots},
     {kDots, kDots, kDots, kDots, kDots, kDots, "69 69 69 69 69 69 69 . .", ". . . . . . 69 69 69",
      ". . . . . . 69 69 69"}},
};

class NakedPairsCase : public ::testing::TestWithParam<PairCase> {};

TEST_P(NakedPairsCase, MarksFromTheTexts) {
  const PairCase& test = GetParam();
  Puzzle puzzle = puzzleFromLine("");
  puzzle.cellText = gridOfSets(test.texts);
  const Grid<CellText> textsBefore = puzzle.cellText;
  findNakedPairs(puzzle);

  Grid<DigitSet> marks{};
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      marks[r][c] = puzzle.cells[r][c].pairMarks;
      EXPECT_EQ(puzzle.cells[r][c].candidates, 0);
      EXPECT_EQ(puzzle.cells[r][c].value, 0);
    }
  }
  EXPECT_EQ(setsToString(marks), setsToString(gridOfSets(test.marks)));
  EXPECT_EQ(puzzle.cellText, textsBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, NakedPairsCase, ::testing::ValuesIn(kPairCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NakedPairs, MarksOnlyAddUp) {
  Puzzle puzzle = puzzleFromLine("");
  puzzle.cells[1][5].pairMarks = digitsOf("9");
  puzzle.cellText[1][1] = puzzle.cellText[1][2] = digitsOf("25");
  findNakedPairs(puzzle);
  findNakedPairs(puzzle);
  EXPECT_EQ(textString(puzzle.cells[1][5].pairMarks), "259");
}

TEST(NakedPairs, MarksTakeEffectWhenApplied) {
  // The third cell of the row 25 25 258 is left with 8, which the naked
  // singles then place.
  Puzzle puzzle = puzzleFromLine("");
  puzzle.cellText[1][1] = puzzle.cellText[1][4] = digitsOf("25");
  puzzle.cellText[1][7] = digitsOf("258");
  findNakedPairs(puzzle);
  puzzle.cells[1][1].candidates = puzzle.cells[1][4].candidates = digitsOf("25");
  puzzle.cells[1][7].candidates = digitsOf("258");
  puzzle.cells[1][8].candidates = digitsOf("1");
  applyPairMarks(puzzle);
  EXPECT_EQ(textString(puzzle.cells[1][1].candidates), "25");
  EXPECT_EQ(textString(puzzle.cells[1][7].candidates), "8");
  EXPECT_EQ(textString(puzzle.cells[1][8].candidates), "1");
  refreshCellTexts(puzzle);
  EXPECT_EQ(textString(puzzle.cellText[1][7]), "8");
  EXPECT_EQ(findNakedSingles(puzzle), 2);
  EXPECT_EQ(puzzle.cells[1][7].value, 8);
}

}  // namespace
}  // namespace sudoku
