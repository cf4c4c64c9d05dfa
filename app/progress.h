// The progress of a run for the status line (console/status_line.h): the
// collection line being solved among the collection's lines (the end marker
// counted, as on row 1 of the screen), the time so far, puzzles per second,
// the time likely left and the totals per class of this run, for example
// "line 38 of 376 | 0:42 | 0.9/s | 6:14 left | s 0 g 3 d 20 k 12 k+ 0 n 2".
//
// On a narrow place the fields give way, least useful first: the time so far,
// the rate, the word "line" ("38/376"), the time left, the blanks inside the
// counts per class ("s0 g3 d20 k12 k+0 n2"), the place; the counts are never
// left out.
//
// The text is made anew at most a few times a second (and always for the
// last puzzle), so that easy puzzles at thousands a second pay nothing for it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/account.h"
#include "batch/batch_observer.h"
#include "console/status_line.h"
#include "console/status_text.h"
#include "platform/stopwatch.h"
#include "report/class_codes.h"

namespace sudoku {

struct ProgressFigures {
  uint64_t position = 0;  ///< of the puzzle being solved, from 1
  uint64_t count = 0;     ///< puzzles of the batch, the end marker not counted
  uint64_t finished = 0;  ///< puzzles finished in this run
  int64_t elapsedMs = 0;  ///< since the first puzzle of this run started
  std::array<uint64_t, kClassCount> classes{};  ///< per class of this run, as kClassCodes
  bool done = false;                            ///< the last puzzle is finished
};

/// The status text for `figures`.
StatusText progressStatus(const ProgressFigures& figures);

/// The counts per class as a field: "s 0 g 3 d 20 k 12 k+ 0 n 2", closed up
/// to "s0 g3 d20 k12 k+0 n2" where that does not fit.
std::vector<std::string> classCountForms(const std::array<uint64_t, kClassCount>& classes);

/// The end line: "done: solrun1.txt: 3 records, s 3 g 0 d 0 k 0 k+ 0 n 0",
/// with " | a key ends the program" when `keyAwaited`. Where it does not fit,
/// the word of the key goes first, then the file's name, then the number of
/// records, and the counts close up.
StatusText endOfBatchStatus(const RunAccount::ResultCounts& counts, bool keyAwaited);

class ProgressReport : public BatchObserver {
 public:
  ProgressReport(StatusLine& line, Stopwatch& stopwatch) : line_(line), stopwatch_(stopwatch) {}

  void puzzleStarted(uint64_t position, uint64_t count, const std::string& reportName) override;
  void puzzleFinished(const FinishedPuzzle& puzzle) override;
  void batchEnding() override;

 private:
  static constexpr int64_t kIntervalMs = 250;
  void show(bool now);

  StatusLine& line_;
  Stopwatch& stopwatch_;
  ProgressFigures figures_;
  int64_t startMs_ = -1;
  int64_t shownMs_ = 0;
};

/// While the end screen stands: where the results are, their records per
/// class, and, only when the program waits for it, that a key ends it, for
/// example "done: solrun1.txt: 3 records, s 3 g 0 d 0 k 0 k+ 0 n 0 | a key ends the program".
class EndOfBatchSummary : public BatchObserver {
 public:
  EndOfBatchSummary(StatusLine& line, RunAccount& account) : line_(line), account_(account) {}
  void endShown(bool keyAwaited) override {
    line_.showStatus(endOfBatchStatus(account_.resultCounts(), keyAwaited));
  }

 private:
  StatusLine& line_;
  RunAccount& account_;
};

}  // namespace sudoku
