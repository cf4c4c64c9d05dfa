/*
 * Checks the search for naked pairs, which reads cell texts and leaves pair marks. Hand-written
 * grids run through both search functions and are compared with the expected marks. The two
 * functions are then held against each other, first on the texts of real passes and then on random
 * texts, where the marks and the returned result must both match. The last test follows the marks
 * on into the candidate flags and the naked singles.
 */
#include "deduce/naked_pairs.h"

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "deduce/candidates.h"
#include "deduce/pass_loop.h"
#include "tests/test_grid.h"
#include "tests/test_seed.h"

namespace sudoku {
namespace {

using testing::digitsOf;
using testing::puzzleFromLine;
using testing::readCollection;

/// Nine lines of nine blank-separated tokens, one per cell: digits, or "." for
/// none. Gives the 81 digit sets.
Grid<DigitSet> gridOfSets(const std::vector<std::string>& lines) {
  // Zeroed first: row 0 and column 0 stay empty, and a line with fewer than nine tokens leaves the
  // rest of its row empty. Fewer than nine lines make `at` throw.
  Grid<DigitSet> sets{};
  for (int r = 1; r <= 9; ++r) {
    std::istringstream in(lines.at(static_cast<size_t>(r - 1)));
    std::string token;
    for (int c = 1; c <= 9 && in >> token; ++c) sets[r][c] = digitsOf(token);
  }
  return sets;
}

// Writes the form that gridOfSets reads, so a failed comparison prints two grids that can be read
// side by side. Row 0 and column 0 are left out and therefore not compared.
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

// Must stand before kPairCases, which copies it while the file's globals are initialised in order
// of definition.
const std::string kDots = ". . . . . . . . .";

// Marks go to each cell of the unit whose text differs from the pair, empty and single-digit cells
// included. With 12 at columns 1 and 4 and 34 at columns 2 and 5, the 12 cells get 34, the 34
// cells get 12 and the other five get 1234.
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

Grid<DigitSet> marksOf(const Puzzle& puzzle) {
  Grid<DigitSet> marks{};
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) marks[r][c] = puzzle.cells[r][c].pairMarks;
  }
  return marks;
}

// The vector path and the one unit by unit, which a build without SSE2 runs.
struct PairPath {
  const char* name;
  bool (*find)(Puzzle&);
};
// Without SSE2 findNakedPairs forwards to findNakedPairsByUnits, so both entries then run the same
// code.
const PairPath kPairPaths[] = {{"vector", findNakedPairs}, {"by units", findNakedPairsByUnits}};

TEST_P(NakedPairsCase, MarksFromTheTexts) {
  const PairCase& test = GetParam();
  for (const PairPath& path : kPairPaths) {
    SCOPED_TRACE(path.name);
    // A new puzzle for each path: marks are only ever added, so those of the first path would hide
    // what the second one misses.
    Puzzle puzzle = puzzleFromLine("");
    puzzle.cellText = gridOfSets(test.texts);
    const Grid<CellText> textsBefore = puzzle.cellText;
    path.find(puzzle);

    for (int r = 1; r <= 9; ++r) {
      for (int c = 1; c <= 9; ++c) {
        // The search records marks only; flags change later, in applyPairMarks.
        EXPECT_EQ(puzzle.cells[r][c].candidates, 0);
        EXPECT_EQ(puzzle.cells[r][c].value, 0);
      }
    }
    EXPECT_EQ(setsToString(marksOf(puzzle)), setsToString(gridOfSets(test.marks)));
    EXPECT_EQ(puzzle.cellText, textsBefore);
  }
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, NakedPairsCase, ::testing::ValuesIn(kPairCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NakedPairs, MarksOnlyAddUp) {
  Puzzle puzzle = puzzleFromLine("");
  // 9 is in no text here, so it survives only if the search adds to the marks already there
  // instead of replacing them.
  puzzle.cells[1][5].pairMarks = digitsOf("9");
  puzzle.cellText[1][1] = puzzle.cellText[1][2] = digitsOf("25");
  findNakedPairs(puzzle);
  findNakedPairs(puzzle);
  EXPECT_EQ(textString(puzzle.cells[1][5].pairMarks), "259");
}

/// Both paths on the same texts and marks: the same marks, the same result.
::testing::AssertionResult pathsAgree(Puzzle& puzzle) {
  const CellTable before = puzzle.cells;
  const bool vectorAdded = findNakedPairs(puzzle);
  const Grid<DigitSet> vectorMarks = marksOf(puzzle);
  // The result tells only of new marks, so the second path must start from the same marks as the
  // first; otherwise it would find them all set and return false. The puzzle keeps the second
  // path's marks.
  puzzle.cells = before;
  const bool unitsAdded = findNakedPairsByUnits(puzzle);
  const Grid<DigitSet> unitsMarks = marksOf(puzzle);
  if (vectorAdded == unitsAdded && vectorMarks == unitsMarks) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "texts:\n"
         << setsToString(puzzle.cellText) << "vector (added " << vectorAdded << "):\n"
         << setsToString(vectorMarks) << "by units (added " << unitsAdded << "):\n"
         << setsToString(unitsMarks);
}

TEST(NakedPairs, BothPathsAgreeOnEveryPassOfTheCollections) {
  int compared = 0;
  for (const char* name : {"top95.txt", "puzzles_5000.csv"}) {
    for (const std::string& line : readCollection(name)) {
      Puzzle puzzle = puzzleFromLine(line);
      // The cap ends puzzles that stall below 81 cells. A pass that places naked singles leaves
      // actualCells as it was, so a full grid shows only after a further pass.
      for (int pass = 0; pass < 40 && puzzle.passes.actualCells != 81; ++pass) {
        // A single pass writes its texts even when it places naked singles, and pathsAgree needs
        // them. Such a pass skips the pair search, so the marks pathsAgree then adds are carried
        // into the next pass.
        runPass(puzzle, nullptr);
        // With the marks the passes set (nothing new to find, mostly), and
        // with none, as the texts stand.
        ASSERT_TRUE(pathsAgree(puzzle)) << name << " " << line << " pass " << pass;
        // A copy, because clearing the marks in the puzzle itself would change its later passes.
        Puzzle unmarked = puzzle;
        for (auto& row : unmarked.cells) {
          for (Cell& cell : row) cell.pairMarks = 0;
        }
        ASSERT_TRUE(pathsAgree(unmarked)) << name << " " << line << " pass " << pass;
        ++compared;
      }
    }
  }
  // Fails if the collections yield too few passes for the comparison to mean much.
  EXPECT_GT(compared, 5000);
}

TEST(NakedPairs, BothPathsAgreeOnDrawnTexts) {
  const unsigned seed = testing::testSeed();
  SCOPED_TRACE(testing::seedTrace(seed));
  std::mt19937 random(seed);
  // Draws until `count` different digits are in the set; a repeated digit adds nothing, so 4, 4, 7
  // gives 47 for a count of 2. A count above 9 would never end.
  auto digits = [&](int count) {
    DigitSet set = 0;
    while (std::popcount(set) < count) set |= static_cast<DigitSet>(1u << (1 + random() % 9));
    return set;
  };
  for (int grid = 0; grid < 20000; ++grid) {
    Puzzle puzzle = puzzleFromLine("");
    // A few pairs, drawn again and again so that units hold them twice and
    // more, among single digits, empty texts and larger sets.
    const DigitSet pairs[3] = {digits(2), digits(2), digits(2)};
    for (int r = 1; r <= 9; ++r) {
      for (int c = 1; c <= 9; ++c) {
        // Of eight kinds, 0 to 2 take one of the three pairs, 3 and 4 a single digit, 5 an empty
        // text, and 6 and 7 a set of three to eight digits.
        const unsigned kind = random() % 8;
        puzzle.cellText[r][c] = kind < 3   ? pairs[kind]
                                : kind < 5 ? digits(1)
                                : kind < 6 ? 0
                                           : digits(3 + static_cast<int>(random() % 6));
        // Marks set beforehand on about a quarter of the cells test that only new marks count in
        // the result.
        if (random() % 4 == 0) puzzle.cells[r][c].pairMarks = digits(2);
      }
    }
    ASSERT_TRUE(pathsAgree(puzzle)) << "grid " << grid;
  }
}

TEST(NakedPairs, MarksTakeEffectWhenApplied) {
  // The third cell of the row 25 25 258 is left with 8, which the naked
  // singles then place.
  Puzzle puzzle = puzzleFromLine("");
  puzzle.cellText[1][1] = puzzle.cellText[1][4] = digitsOf("25");
  puzzle.cellText[1][7] = digitsOf("258");
  findNakedPairs(puzzle);
  // The flags are set by hand, since the search reads only texts and applyPairMarks only flags and
  // marks.
  puzzle.cells[1][1].candidates = puzzle.cells[1][4].candidates = digitsOf("25");
  puzzle.cells[1][7].candidates = digitsOf("258");
  puzzle.cells[1][8].candidates = digitsOf("1");
  applyPairMarks(puzzle);
  EXPECT_EQ(textString(puzzle.cells[1][1].candidates), "25");
  EXPECT_EQ(textString(puzzle.cells[1][7].candidates), "8");
  EXPECT_EQ(textString(puzzle.cells[1][8].candidates), "1");
  // applyPairMarks leaves the texts alone, so (1,7) would still read 258 without this.
  refreshCellTexts(puzzle);
  EXPECT_EQ(textString(puzzle.cellText[1][7]), "8");
  // The two singles are the 8 at (1,7) and the 1 at (1,8); the pair cells still hold two flags
  // each.
  EXPECT_EQ(findNakedSingles(puzzle), 2);
  EXPECT_EQ(puzzle.cells[1][7].value, 8);
}

}  // namespace
}  // namespace sudoku
