/*
 * Turns the events of a running batch into short texts for the status line. ProgressReport gathers
 * figures from each event, and show() passes them through progressStatus to the line, at most once
 * per interval unless forced. Each text is a set of fields with forms from long to short, plus a
 * list of steps that says which field shrinks next when the place is too narrow.
 */
#include "app/progress.h"

#include <cstdio>
#include <string_view>

#include "report/class_codes.h"

namespace sudoku {

namespace {

// "0:42", "6:14", "1:02:03".
std::string clockText(int64_t milliseconds) {
  // Part seconds are cut off, not rounded: 42,999 ms reads 0:42.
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

std::vector<std::string> classCountForms(const std::array<uint64_t, kClassCount>& classes) {
  std::string spaced, closed;
  for (int k = 0; k < kClassCount; ++k) {
    const std::string count = std::to_string(classes[k]);
    spaced += (k == 0 ? "" : " ") + std::string(className(k)) + " " + count;
    closed += (k == 0 ? "" : " ") + std::string(className(k)) + count;
  }
  return {spaced, closed};
}

StatusText progressStatus(const ProgressFigures& f) {
  StatusText text;
  // The collection's line and its lines, the end marker included: the count
  // that row 1 of the screen shows.
  const std::string of = std::to_string(f.count + 1);
  const std::string done = f.done ? " done" : "";
  // The empty last form lets the field vanish altogether. It takes two steps to get there, so
  // position is pushed twice below.
  const size_t position = text.add({"line " + std::to_string(f.position) + " of " + of + done,
                                    std::to_string(f.position) + "/" + of + done, ""});
  const size_t elapsed = text.add({clockText(f.elapsedMs), ""});
  text.steps.push_back(elapsed);
  // Both must be above zero: the rate divides by the time, and the time left divides by the rate.
  if (f.finished > 0 && f.elapsedMs > 0) {
    double rate = static_cast<double>(f.finished) * 1000.0 / static_cast<double>(f.elapsedMs);
    char number[32];
    std::snprintf(number, sizeof number, rate >= 10 ? "%.0f" : "%.1f", rate);
    text.steps.push_back(text.add({std::string(number) + "/s", ""}));
    text.steps.push_back(position);
    // The counts are unsigned, so without the second test a position beyond count would wrap to a
    // huge time left.
    if (!f.done && f.count >= f.position) {
      // The puzzle under way is not finished yet.
      double left = static_cast<double>(f.count - f.position + 1) / rate * 1000.0;
      text.steps.push_back(text.add({clockText(static_cast<int64_t>(left)) + " left", ""}));
    }
  } else {
    text.steps.push_back(position);
  }
  const size_t classes = text.add(classCountForms(f.classes));
  // The counts close up before the place goes, and their last form is not empty, so they stay at
  // any width.
  text.steps.insert(text.steps.end(), {classes, position});
  return text;
}

StatusText endOfBatchStatus(const RunAccount::ResultCounts& counts, bool keyAwaited) {
  StatusText text;
  const std::string records =
      std::to_string(counts.records) + (counts.records == 1 ? " record," : " records,");
  const size_t results =
      text.add({"done: " + counts.file + ": " + records, "done: " + records, "done:"});
  const size_t classes = text.add(classCountForms(counts.classes), " ");
  if (keyAwaited) text.steps.push_back(text.add({"a key ends the program", ""}));
  // results is listed twice: the first step drops the file's name, the second the number of
  // records.
  text.steps.insert(text.steps.end(), {results, results, classes});
  return text;
}

void ProgressReport::puzzleStarted(uint64_t position, uint64_t count, const std::string&) {
  int64_t now = stopwatch_.milliseconds();
  bool first = startMs_ < 0;
  // From here on startMs_ is no longer negative, which is how batchEnding knows that a puzzle was
  // started.
  if (first) startMs_ = now;
  figures_.position = position;
  figures_.count = count;
  show(first);
}

void ProgressReport::puzzleFinished(const FinishedPuzzle& puzzle) {
  ++figures_.finished;
  int index = classCodeIndex(puzzle.classCode);
  // A code with a negative index still counts as finished, but in no class.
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
  // The figures are already updated by the callers, so an event skipped here shows up in the next
  // text.
  if (!now && ms - shownMs_ < kIntervalMs) return;
  // A forced text restarts the interval too.
  shownMs_ = ms;
  figures_.elapsedMs = ms - startMs_;
  line_.showStatus(progressStatus(figures_));
}

}  // namespace sudoku
