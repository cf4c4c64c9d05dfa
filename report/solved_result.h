// The solved path: status text, class code, the solved lines on the screen,
// then the result record and the solution report.
#pragma once

#include "board/puzzle.h"
#include "board/session.h"
#include "report/records.h"

namespace sudoku {

/// Everything a solved puzzle leaves: screen lines, result record, report.
void writeSolvedResult(Puzzle& puzzle, PuzzleSession& session, RecordWriter& records);

/// Elapsed time since startTime in whole centiseconds.
int64_t elapsedCentiseconds(const Puzzle& puzzle, Clock& clock);

}  // namespace sudoku
