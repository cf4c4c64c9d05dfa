#include "deduce/hidden_singles.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/test_grid.h"

namespace sudoku {
namespace {

using testing::digitsOf;
using testing::puzzleFromLine;

enum UnitKind { kRow = 1, kColumn = 2, kBox = 3 };

/// Cell k (0..8) of the unit used by the fixtures: row 2, column 5 or the
/// middle box, each in its scanning order.
std::pair<int, int> unitCell(UnitKind kind, int k) {
  switch (kind) {
    case kRow:
      return {2, k + 1};
    case kColumn:
      return {k + 1, 5};
    default:
      return {4 + k / 3, 4 + k % 3};
  }
}

struct UnitCase {
  const char* name;
  std::array<const char*, 9> flags;  ///< per cell of the unit, "" for none
  std::string values;                ///< the unit's values afterwards
};

const UnitCase kUnitCases[] = {
    // 4 and 8 are both hidden singles, in different cells: the higher wins.
    {"FourAndEight", {"45", "59", "89", "", "", "", "", "", ""}, "008000000"},
    // One cell is the only place for both 4 and 8.
    {"OneCellTwoDigits", {"", "59", "59", "", "48", "", "", "", ""}, "000080000"},
    {"SingleOne", {"123", "23", "", "23", "", "", "", "", ""}, "100000000"},
    {"EveryDigitTwice", {"12", "12", "34", "", "34", "", "", "", ""}, "000000000"},
    {"NoFlags", {"", "", "", "", "", "", "", "", ""}, "000000000"},
    {"LastCell", {"67", "67", "", "", "", "", "", "", "679"}, "000000009"},
};

class HiddenSinglesCase : public ::testing::TestWithParam<std::tuple<UnitCase, UnitKind>> {};

TEST_P(HiddenSinglesCase, PlacesTheHighestSingleOfTheUnit) {
  const auto& [test, kind] = GetParam();
  Puzzle puzzle = puzzleFromLine("");
  for (int k = 0; k < 9; ++k) {
    auto [r, c] = unitCell(kind, k);
    puzzle.cells[r][c].candidates = digitsOf(test.flags[k]);
  }
  puzzle.passes.hiddenSingleTurn = kind - 1;
  findHiddenSingles(puzzle);

  std::string values;
  for (int k = 0; k < 9; ++k) {
    auto [r, c] = unitCell(kind, k);
    const Cell& cell = puzzle.cells[r][c];
    values += static_cast<char>('0' + cell.value);
    // A placed cell loses all its flags; every other cell keeps its own.
    EXPECT_EQ(cell.candidates, cell.value != 0 ? 0 : digitsOf(test.flags[k])) << k;
  }
  EXPECT_EQ(values, test.values);
}

std::string caseName(const ::testing::TestParamInfo<HiddenSinglesCase::ParamType>& info) {
  static const char* const kKinds[] = {"", "Row", "Column", "Box"};
  const auto& [test, kind] = info.param;
  return std::string(test.name) + kKinds[kind];
}

INSTANTIATE_TEST_SUITE_P(Units, HiddenSinglesCase,
                         ::testing::Combine(::testing::ValuesIn(kUnitCases),
                                            ::testing::Values(kRow, kColumn, kBox)),
                         caseName);

struct TurnCase {
  int turnBefore, turn;
  const char* placed;  ///< the cells filled, as "row,column=digit" items
};

class RotationCase : public ::testing::TestWithParam<TurnCase> {};

TEST_P(RotationCase, EachTurnSearchesOneKindOfUnit) {
  // Digit 1 is single only in its rows, 2 only in its columns, 3 only in its boxes.
  Puzzle puzzle = puzzleFromLine("");
  for (auto [r, c] : {std::pair{1, 1}, {2, 1}}) puzzle.cells[r][c].candidates = digitsOf("1");
  for (auto [r, c] : {std::pair{5, 5}, {5, 6}}) puzzle.cells[r][c].candidates = digitsOf("2");
  for (auto [r, c] : {std::pair{4, 4}, {4, 7}, {7, 4}, {7, 7}}) {
    puzzle.cells[r][c].candidates = digitsOf("3");
  }
  puzzle.passes.hiddenSingleTurn = GetParam().turnBefore;
  findHiddenSingles(puzzle);
  EXPECT_EQ(puzzle.passes.hiddenSingleTurn, GetParam().turn);
  std::string placed;
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      if (puzzle.cells[r][c].value == 0) continue;
      placed += (placed.empty() ? "" : " ") + std::to_string(r) + "," + std::to_string(c) + "=" +
                std::to_string(puzzle.cells[r][c].value);
    }
  }
  EXPECT_EQ(placed, GetParam().placed);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, RotationCase,
    ::testing::Values(TurnCase{0, 1, "1,1=1 2,1=1"}, TurnCase{1, 2, "5,5=2 5,6=2"},
                      TurnCase{2, 3, "4,4=3 4,7=3 7,4=3 7,7=3"}, TurnCase{3, 1, "1,1=1 2,1=1"}),
    [](const auto& info) { return "AfterTurn" + std::to_string(info.param.turnBefore); });

TEST(HiddenSingles, LaterUnitsSeeTheFlagsOfTheMarking) {
  // Every row has its own hidden single 9; the rows are searched one after
  // another with the flags as they were, so each row gets its 9 even where a
  // column then holds two.
  Puzzle puzzle = puzzleFromLine("");
  for (int r = 1; r <= 9; ++r) {
    puzzle.cells[r][1].candidates = digitsOf("9");
    puzzle.cells[r][2].candidates = digitsOf("12");
    puzzle.cells[r][3].candidates = digitsOf("12");
  }
  findHiddenSingles(puzzle);
  for (int r = 1; r <= 9; ++r) {
    EXPECT_EQ(puzzle.cells[r][1].value, 9) << r;
    EXPECT_EQ(puzzle.cells[r][2].value, 0) << r;
  }
}

}  // namespace
}  // namespace sudoku
