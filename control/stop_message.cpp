#include "control/stop_message.h"

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>

#include "platform/number_text.h"
#include "platform/terminal.h"

namespace sudoku {

namespace {

/// Appends to a fixed buffer, cutting what does not fit.
struct Appender {
  char* buffer;
  size_t size;
  size_t length = 0;
  void text(const char* text) {
    for (; *text != '\0' && length < size; ++text) buffer[length++] = *text;
  }
  void number(int64_t value) {
    char digits[24];
    int count = 0;
    bool negative = value < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (negative) digits[count++] = '-';
    while (count > 0 && length < size) buffer[length++] = digits[--count];
  }
};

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
  Appender message{buffer, size};
  if (point == BatchPoint::Done) {
    message.text(
        "stopped after the end of the batch; the next start in this folder begins a new batch");
    return message.length;
  }
  // The last counted line repeats the last puzzle and is never solved.
  int64_t puzzles = count - 1;
  message.text(point == BatchPoint::Before   ? "stopped before puzzle "
               : point == BatchPoint::During ? "stopped during puzzle "
                                             : "stopped after puzzle ");
  message.number(point == BatchPoint::Before ? next : next - 1);
  // Of the count as the screen shows it, the end marker counted.
  if (count >= 1) {
    message.text(" of ");
    message.number(count);
  }
  message.text("; run ");
  message.text(gProgram);
  message.text(" again in this folder to ");
  if (puzzles >= 0 && count >= 1 && next > puzzles) {
    message.text("finish the batch");
  } else {
    message.text("continue with puzzle ");
    message.number(next);
  }
  return message.length;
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
  terminal::setStopMessageWriter(writeCurrentStopMessage);
}

}  // namespace sudoku
