#include "report/solved_result.h"

#include "report/pass_screen.h"
#include "report/solved_lines.h"

namespace sudoku {

int64_t elapsedCentiseconds(const Puzzle& puzzle, Clock& clock) {
  return clock.centisecondsSinceMidnight() - puzzle.startTime;
}

void writeSolvedResult(Puzzle& puzzle, const Classification& classification, PuzzleSession& session,
                       RecordWriter& records) {
  // The counters line is the same on the screen and in the report: built once,
  // in storage the puzzle keeps from cycle to cycle.
  std::string& counters = puzzle.result.countersLine;
  counters.clear();
  appendSolvedCountersLine(counters, puzzle);
  showSolvedLines(puzzle, classification, session, counters);
  session.screen.present();
  records.writeSolved(puzzle, classification, session.clock, counters);
}

}  // namespace sudoku
