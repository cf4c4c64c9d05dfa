// Hidden singles: one kind of unit per pass, in the rotation rows, columns,
// boxes; in each unit the highest digit that only one cell allows is placed.
#pragma once

#include "board/puzzle.h"

namespace sudoku {

/// Advances hiddenSingleTurn and searches the units of that kind.
void findHiddenSingles(Puzzle& puzzle);

/// The search in the box given by its bounds.
void hiddenSinglesInBox(Puzzle& puzzle, int top, int bottom, int left, int right);

}  // namespace sudoku
