#include "control/stop_message.h"

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>

#include "platform/stop_signals.h"
#include "text/number_text.h"
#include "text/text_buffer.h"

namespace sudoku {

namespace {

int64_t wholeValue(const std::string& number) {
  return static_cast<int64_t>(std::floor(numberValue(number)));
}

// Where the batch stood at the last setStopPoint, in two slots: one is
// written while a stop may read the other, then they swap.
struct StopPoint {
  BatchPoint point = BatchPoint::Before;
  int64_t next = 0;
  int64_t count = 0;
};
StopPoint gPoints[2];
// The program's word, read by a stop's handler.
char gProgram[256] = "sudoku-batch";
volatile sig_atomic_t gCurrent = 0;

size_t writeCurrentStopMessage(char* buffer, size_t size) {
  const StopPoint& point = gPoints[gCurrent];
  return writeStopMessage(point.point, point.next, point.count, buffer, size);
}

}  // namespace

size_t writeStopMessage(BatchPoint point, int64_t next, int64_t count, char* buffer, size_t size) {
  TextBuffer message(buffer, size);
  if (point == BatchPoint::Done) {
    message
        << "stopped after the end of the batch; the next start in this folder begins a new batch";
    return message.length();
  }
  // The last counted line repeats the last puzzle and is never solved.
  int64_t puzzles = count - 1;
  message << (point == BatchPoint::Before   ? "stopped before puzzle "
              : point == BatchPoint::During ? "stopped during puzzle "
                                            : "stopped after puzzle ")
          << (point == BatchPoint::Before ? next : next - 1);
  // Of the count as the screen shows it, the end marker counted.
  if (count >= 1) message << " of " << count;
  message << "; run " << gProgram << " again in this folder to ";
  if (puzzles >= 0 && count >= 1 && next > puzzles) {
    message << "finish the batch";
  } else {
    message << "continue with puzzle " << next;
  }
  return message.length();
}

void setStopProgram(const std::string& program) {
  // A word cut short would be a command that fails: the plain name instead.
  const std::string& word = program.size() < sizeof gProgram ? program : "sudoku-batch";
  std::memcpy(gProgram, word.c_str(), word.size() + 1);
}

std::string stopMessage(BatchPoint point, const ControlLines& control) {
  char buffer[512];
  size_t length = writeStopMessage(point, wholeValue(control.puzzlePosition()),
                                   wholeValue(control.puzzleCount()), buffer, sizeof buffer);
  return std::string(buffer, length);
}

void setStopPoint(BatchPoint point, const ControlLines& control) {
  int next = 1 - gCurrent;
  gPoints[next] = {point, wholeValue(control.puzzlePosition()), wholeValue(control.puzzleCount())};
  std::atomic_signal_fence(std::memory_order_release);
  gCurrent = next;
  stop_signals::setStopMessageWriter(writeCurrentStopMessage);
}

}  // namespace sudoku
