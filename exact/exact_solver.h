// The exact solver: how many solutions a 9x9 grid has, counted to two, and the
// solution when there is one. It knows only the rules of the grid (each digit
// once in every row, column and box) and nothing of the method's stages, so it
// answers for any puzzle, including those the method gives up on or that have
// no solution or several. Safe to call from any number of threads at once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sudoku {

/// 81 cells row after row, a digit 1..9 or 0 for an empty cell.
using ExactGrid = std::array<std::uint8_t, 81>;

/// What the exact solver found.
struct ExactAnswer {
  /// 0 (no solution), 1 (exactly one) or 2 (two or more).
  int solutions = 0;
  /// When solutions >= 1: the first solution found, so the unique one when
  /// solutions == 1; all zero otherwise.
  ExactGrid solution{};
};

/// Counts the solutions of `grid` to two. A grid with a value above 9, or
/// whose clues break the rules, has none.
ExactAnswer solveExactly(const ExactGrid& grid);

/// True when a digit stands twice in a row, column or box of `grid` (values
/// above 9 are not digits and are not counted).
bool breaksRules(const ExactGrid& grid);

/// The grid of an 81-character text of digits, '0' or '.' for an empty cell;
/// nothing for any other length or character.
std::optional<ExactGrid> gridFromText(std::string_view text);

/// The 81 digits of `grid`, '0' for an empty cell.
std::array<char, 81> textOfGrid(const ExactGrid& grid);

}  // namespace sudoku
