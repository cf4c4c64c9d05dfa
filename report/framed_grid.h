// Framed 9x9 grids of the solution report: 13 lines of 25 characters.
#pragma once

#include "board/puzzle.h"
#include "platform/files.h"

namespace sudoku {

/// Frame line of a grid.
constexpr const char* kGridFrameLine = "+-------+-------+-------+";

/// Refills load.givenValues from load.puzzleLine and prints it.
void printGivenGrid(Puzzle& puzzle, TextWriter& out);

/// Prints the values of the cell table.
void printCellGrid(const Puzzle& puzzle, TextWriter& out);

}  // namespace sudoku
