#include "control/stop_message.h"

#include <cmath>

#include "platform/number_text.h"

namespace sudoku {

namespace {
std::string whole(double value) { return std::to_string(static_cast<long long>(value)); }
}  // namespace

std::string stopMessage(BatchPoint point, const ControlLines& control) {
  if (point == BatchPoint::Done) {
    return "stopped after the end of the batch; the next start in this folder begins a new batch";
  }
  double next = std::floor(numberValue(control.puzzlePosition()));
  double count = std::floor(numberValue(control.puzzleCount()));
  // The last counted line repeats the last puzzle and is never solved.
  double puzzles = count - 1;
  double shown = point == BatchPoint::Before ? next : next - 1;
  std::string message = point == BatchPoint::Before   ? "stopped before puzzle "
                        : point == BatchPoint::During ? "stopped during puzzle "
                                                      : "stopped after puzzle ";
  message += whole(shown);
  if (puzzles >= 1) message += " of " + whole(puzzles);
  message += "; run sudoku-batch again in this folder to ";
  if (puzzles >= 0 && count >= 1 && next > puzzles) return message + "finish the batch";
  return message + "continue with puzzle " + whole(next);
}

}  // namespace sudoku
