// Framed 9x9 grids of the solution report: 13 lines of 25 characters.
#pragma once

#include <string>
#include <string_view>

#include "board/puzzle.h"

namespace sudoku {

/// Frame line of a grid.
constexpr const char* kGridFrameLine = "+-------+-------+-------+";

/// Appends the grid of the first load's digits `puzzleLine` (load.puzzleLine)
/// to `out`, each line ended by CR LF.
void printGivenGrid(std::string_view puzzleLine, std::string& out);

/// Appends the grid of the values of the cell table to `out`.
void printCellGrid(const Puzzle& puzzle, std::string& out);
/// The same from the cells' 81 digits, row by row ('0' an empty cell).
void printDigitGrid(const char (&digits)[kCellCount], std::string& out);

}  // namespace sudoku
