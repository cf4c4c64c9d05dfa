// Parsing of one puzzle's text: the work file's collection line (or a grid of
// up to twelve lines) becomes the nine rows of the puzzle, written back into
// the work file for the loader, and parse.text.
#pragma once

#include "board/puzzle.h"
#include "session/session.h"

namespace sudoku {

/// A field longer than this is a one-line puzzle; anything else is a grid line.
constexpr size_t kOneLineThreshold = 70;

/// Fills parse.rows and parse.text from the work file and writes the nine rows
/// back into it.
void parsePuzzleText(Puzzle& puzzle, PuzzleSession& session);

}  // namespace sudoku
