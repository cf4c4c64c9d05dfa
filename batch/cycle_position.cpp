/*
 * Compares and advances the numbers held in the control lines: wantedPosition expects them before
 * advance, endsBatch after it, hence the + 1 in the former.
 */
#include "batch/cycle_position.h"

#include <cmath>

#include "names/report_names.h"
#include "text/number_text.h"

namespace sudoku {

uint64_t wantedPosition(const ControlLines& control) {
  // With count 5, position 4 is read but position 5 gives 0.
  const bool ending =
      numberValue(control.puzzleCount()) < numberValue(control.puzzlePosition()) + 1;
  double wanted = std::floor(numberValue(control.puzzlePosition()));
  if (wanted < 1 || ending) return 0;
  if (wanted > 1e18) wanted = 1e18;  // far past any file's end, without overflow
  return static_cast<uint64_t>(wanted);
}

std::string advance(ControlLines& control) {
  addOne(control.puzzlePosition());
  // Named before the increment, so the report takes the number as read.
  std::string reportName = reportFileName(control.outputName(), control.reportNumber());
  addOne(control.reportNumber());
  return reportName;
}

bool endsBatch(const ControlLines& control) {
  return numberValue(control.puzzleCount()) < numberValue(control.puzzlePosition());
}

}  // namespace sudoku
