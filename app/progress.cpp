/*
 * Turns the events of a running batch into the text of a status line. The first puzzleStarted()
 * sets the zero of the elapsed time, and later events update figures_. show() rebuilds the text at
 * most once per kIntervalMs, except at the first start and at the end of the batch, which are
 * shown at once.
 */
#include "app/progress.h"

#include <cstdio>
#include <string_view>

#include "report/class_codes.h"

namespace sudoku {

namespace {

// "0:42", "6:14", "1:02:03".
std::string clockText(int64_t milliseconds) {
  int64_t seconds = milliseconds / 1000;
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

}  // namespace

std::string progressStatus(const ProgressFigures& f) {
  // The collection's line and its lines, the end marker included: the count
  // that row 1 of the screen shows.
  std::string text = "line " + std::to_string(f.position) + " of " + std::to_string(f.count + 1);
  if (f.done) text += " done";
  text += " | " + clockText(f.elapsedMs);
  if (f.finished > 0 && f.elapsedMs > 0) {
    // Only puzzles of this run count, over this run's time, so a resumed batch does not inflate
    // the rate.
    double rate = static_cast<double>(f.finished) * 1000.0 / static_cast<double>(f.elapsedMs);
    char number[32];
    std::snprintf(number, sizeof number, rate >= 10 ? "%.0f" : "%.1f", rate);
    text += std::string(" | ") + number + "/s";
    // The test also keeps the unsigned subtraction from wrapping. At position 41 of 100 and 2
    // puzzles per second, 60 remain and the text says 0:30 left.
    if (!f.done && f.count >= f.position) {
      // The puzzle under way is not finished yet.
      double left = static_cast<double>(f.count - f.position + 1) / rate * 1000.0;
      text += " | " + clockText(static_cast<int64_t>(left)) + " left";
    }
  }
  text += " |";
  for (int k = 0; k < kClassCount; ++k)
    text += " " + std::string(className(k)) + " " + std::to_string(f.classes[k]);
  return text;
}

void ProgressReport::puzzleStarted(uint64_t position, uint64_t count, const std::string&) {
  int64_t now = stopwatch_.milliseconds();
  bool first = startMs_ < 0;
  if (first) startMs_ = now;
  figures_.position = position;
  figures_.count = count;
  show(first);
}

void ProgressReport::puzzleFinished(const FinishedPuzzle& puzzle) {
  ++figures_.finished;
  int index = classCodeIndex(puzzle.classCode);
  // A code without an index still counts as finished, but in no class.
  if (index >= 0) ++figures_.classes[index];
  show(false);
}

void ProgressReport::batchEnding() {
  if (startMs_ < 0) return;  // nothing was solved in this run
  figures_.done = true;
  show(true);
}

void ProgressReport::show(bool now) {
  int64_t ms = stopwatch_.milliseconds();
  // A skipped text loses nothing: figures_ keeps the totals for the next one shown.
  if (!now && ms - shownMs_ < kIntervalMs) return;
  shownMs_ = ms;
  figures_.elapsedMs = ms - startMs_;
  line_.showStatus(progressStatus(figures_));
}

}  // namespace sudoku
