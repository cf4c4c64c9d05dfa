#include "report/solved_result.h"

#include "report/pass_screen.h"
#include "report/solved_lines.h"

namespace sudoku {

int64_t elapsedCentiseconds(const Puzzle& puzzle, Clock& clock) {
  return clock.centisecondsSinceMidnight() - puzzle.startTime;
}

void writeSolvedResult(Puzzle& puzzle, PuzzleSession& session, RecordWriter& records) {
  puzzle.result.statusText = statusTextFor(puzzle);
  puzzle.result.outerCellNote = outerCellNoteFor(puzzle);
  showSolvedLines(puzzle, session);
  session.screen.present();
  records.writeSolved(puzzle, session.clock);
}

}  // namespace sudoku
