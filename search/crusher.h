// The crusher stage: sweeps of trial grids, each the givens plus one trial
// digit (and, after the first sweep, a fixed digit in the outer cell), each
// solved by a full reload of the puzzle.
#pragma once

#include "board/puzzle.h"
#include "session/session.h"

namespace sudoku {

enum class CrusherVerdict {
  TrialWritten,  ///< a trial grid is in the work file: reload the puzzle from it
  GaveUp,        ///< every trial is spent; the caller writes the record and report
};

/// Writes the next trial grid, or gives up. What the trials did to the puzzle
/// (the cell set last, the outer cell, the count) is kept in puzzle.crusherOutcome.
CrusherVerdict crusherStep(Puzzle& puzzle, PuzzleSession& session);

/// Read position back to the first entry of the visit order, which is read.
void rewindVisitOrder(Puzzle& puzzle);
/// Reads the next entry of the visit order into crusher.trialCellIndex.
void nextVisitCell(Puzzle& puzzle);

/// The screen lines of the give-up.
void showUnsolvable(PuzzleSession& session);

}  // namespace sudoku
