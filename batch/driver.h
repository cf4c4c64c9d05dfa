// The batch driver: start-up, one puzzle cycle after another, and the end of
// the batch.
//
// Each cycle starts from a fresh Puzzle, reloads the control file, takes the
// puzzle at the saved position, advances and saves the position before it
// solves anything (so an interrupted batch resumes with the next puzzle), and
// then runs loading, the pass loop, guessing and the crusher stage until one
// of them ends the cycle. A crusher trial reloads the puzzle within the cycle.
#pragma once

#include "batch/collection_index.h"
#include "batch/control_file.h"
#include "board/puzzle.h"
#include "board/session.h"
#include "report/records.h"

namespace sudoku {

class BatchDriver {
 public:
  explicit BatchDriver(Session& session) : session_(session), records_(session.folder) {}

  /// Runs the whole batch; returns after the end-of-batch key. Throws
  /// FileError on any file failure.
  void run();

 private:
  enum class CycleEnd { NextPuzzle, EndOfBatch };
  void startUp();
  CycleEnd runPuzzleCycle();
  /// Loads and solves the cycle's puzzle, reloading it for every crusher trial.
  void solvePuzzle();
  /// The record of the cycle's puzzle is written: a stop from now on says so.
  /// Called with stops deferred since before the record was written.
  void puzzleDone();
  void endBatch();

  Session& session_;
  FolderLock lock_;  // held from start-up to the end of the run
  ControlLines control_;
  RecordWriter records_;
  Puzzle puzzle_;
  CollectionIndex index_;
};

}  // namespace sudoku
