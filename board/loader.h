// Starting the work on a puzzle: clearing the table and loading the nine
// puzzle rows of the work file into it.
#pragma once

#include "board/puzzle.h"
#include "session/session.h"

namespace sudoku {

/// Empties the table and the per-cell arrays, resets the per-load counters and
/// clears the screen.
void clearTables(Puzzle& puzzle, PuzzleSession& session);

enum class LoadOutcome { Loaded, Rejected };

/// A puzzle with fewer clues is turned away unsolved: no valid one is known.
constexpr int kFewestClues = 17;

/// Reads the nine rows of the work file into the table, replaces the work
/// file's version that stays with its 20 lines (WorkFile::replaceFinal) and turns away a puzzle
/// with fewer than kFewestClues clues, whose record and report the solve of the puzzle
/// (batch/puzzle_solve.h) then writes. `firstLoad` is true for the load that follows parsing.
/// The rows of a trial grid (WorkFile::writeTransientRows) are taken as they
/// are, unless the session's options ask to read their text like any other.
LoadOutcome loadPuzzle(Puzzle& puzzle, PuzzleSession& session, bool firstLoad);

}  // namespace sudoku
