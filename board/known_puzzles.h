// The built-in table of ten puzzles with their solutions.
#pragma once

#include <string>

#include "board/puzzle.h"

namespace sudoku {

/// Fills rows 1..10 of load.knownPuzzles; rows 0 and 11..15 stay "".
void fillKnownPuzzles(Puzzle& puzzle);

/// load.knownSolution = the solution of the table row whose puzzle equals
/// `collectionLine` exactly (the last match wins), else "".
void lookUpKnownPuzzle(Puzzle& puzzle, const std::string& collectionLine);

}  // namespace sudoku
