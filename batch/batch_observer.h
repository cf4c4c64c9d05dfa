// What a batch tells those who watch it run: the account at the end and the
// progress display. They only listen; nothing they do changes a file of the
// batch. The driver calls them on its own thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/start_repair.h"
#include "batch/verdict.h"
#include "collection/preprocess.h"
#include "control/control_file.h"

namespace sudoku {

/// A puzzle whose record and report are written.
struct FinishedPuzzle {
  std::string reportName;  ///< before its prefixes
  std::string classCode;   ///< of its record: " s", " g", " d", " k", " k+" or " n"
  int64_t solveMilliseconds = 0;
  std::string reportFile;              ///< with its prefixes ("nr46.txt"), as the user finds it
  Verdict verdict = Verdict::Unknown;  ///< worked out on the thread that solved it
};

class BatchObserver {
 public:
  virtual ~BatchObserver() = default;
  /// The control file and the names are checked and the result file is
  /// about to be made: kept and appended to when `continuing`, else created
  /// anew; `resultFileThere` tells whether it was there before.
  virtual void startingResults(const ControlLines& control, bool continuing, bool resultFileThere) {
    (void)control, (void)continuing, (void)resultFileThere;
  }
  /// A batch that continues: what its start found after the last stop and
  /// repaired (see start_repair.h). Comes before prepared().
  virtual void startRepaired(const StartRepair& repair) { (void)repair; }
  /// Start-up is done and the first cycle has read its puzzle: the result
  /// file is there and the collection prepared.
  virtual void prepared(const PreparationFigures& figures, const ControlLines& control) {
    (void)figures, (void)control;
  }
  /// A puzzle is about to be solved: its position (from 1) among `count`
  /// puzzles (the end marker not counted) and its report name.
  virtual void puzzleStarted(uint64_t position, uint64_t count, const std::string& reportName) {
    (void)position, (void)count, (void)reportName;
  }
  /// Its record and report are written (stops are held back meanwhile).
  virtual void puzzleFinished(const FinishedPuzzle& puzzle) { (void)puzzle; }
  /// The last puzzle is done; the end of the batch follows.
  virtual void batchEnding() {}
  /// The end screen is about to be shown; then the program waits for the
  /// end key when `keyAwaited`, else it ends at once.
  virtual void endShown(bool keyAwaited) { (void)keyAwaited; }
};

/// Passes every event on to each of several observers, in order.
class BatchObservers : public BatchObserver {
 public:
  void add(BatchObserver* observer) { observers_.push_back(observer); }
  void startingResults(const ControlLines& control, bool continuing,
                       bool resultFileThere) override {
    for (BatchObserver* o : observers_) o->startingResults(control, continuing, resultFileThere);
  }
  void startRepaired(const StartRepair& repair) override {
    for (BatchObserver* o : observers_) o->startRepaired(repair);
  }
  void prepared(const PreparationFigures& figures, const ControlLines& control) override {
    for (BatchObserver* o : observers_) o->prepared(figures, control);
  }
  void puzzleStarted(uint64_t position, uint64_t count, const std::string& reportName) override {
    for (BatchObserver* o : observers_) o->puzzleStarted(position, count, reportName);
  }
  void puzzleFinished(const FinishedPuzzle& puzzle) override {
    for (BatchObserver* o : observers_) o->puzzleFinished(puzzle);
  }
  void batchEnding() override {
    for (BatchObserver* o : observers_) o->batchEnding();
  }
  void endShown(bool keyAwaited) override {
    for (BatchObserver* o : observers_) o->endShown(keyAwaited);
  }

 private:
  std::vector<BatchObserver*> observers_;
};

}  // namespace sudoku
