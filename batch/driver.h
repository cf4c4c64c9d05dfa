// The batch driver: start-up, one puzzle cycle after another, and the end of
// the batch.
//
// Each cycle starts from a fresh Puzzle, reloads the control file, takes the
// puzzle at the saved position, advances and saves the position (through the
// control store, control/control_store.h) before it solves anything (so an
// interrupted batch resumes with the next puzzle), and then runs loading, the
// pass loop, guessing and the crusher stage until one of them ends the cycle. A crusher trial
// reloads the puzzle within the cycle. With several jobs the solving is done ahead by worker
// threads (see worker_planner.h) and the cycle commits the puzzle's files in its place.
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "batch/batch_observer.h"
#include "batch/collection_index.h"
#include "batch/jobs_gauge.h"
#include "batch/start_repair.h"
#include "batch/worker_planner.h"
#include "board/puzzle.h"
#include "control/control_file.h"
#include "control/control_store.h"
#include "control/reserved_names.h"
#include "files/file_work_behind.h"
#include "report/pass_screen.h"
#include "report/records.h"
#include "session/session.h"

namespace sudoku {

class BatchDriver {
 public:
  /// With `jobs` above 1, that many worker threads solve the puzzles that
  /// follow the one being committed; every file stays what one thread writes.
  /// With a `gauge`, the batch starts with one job and starts and stops the
  /// workers as the gauge advises.
  explicit BatchDriver(Session& session, int jobs = 1, JobsGauge* gauge = nullptr);
  ~BatchDriver();

  /// Runs the whole batch; returns after the end-of-batch key. Throws
  /// FileError on any file failure.
  void run();

  /// Tells `observer` how the batch goes (none by default).
  void setObserver(BatchObserver* observer) { observer_ = observer; }
  /// How often the folder is put on stable storage during the batch (about
  /// once a second by default; zero: after every puzzle).
  void setSyncInterval(std::chrono::milliseconds interval) { syncInterval_ = interval; }
  /// The program as the commands its messages propose name it (shell-quoted;
  /// "sudoku-batch" until set).
  void setProgram(const std::string& program) { program_ = program; }

 private:
  enum class CycleEnd { NextPuzzle, EndOfBatch };
  void startUp();
  CycleEnd runPuzzleCycle();
  /// Refuses a count (line 9) that reads past the end of the collection.
  void checkCountFits(const ControlLines& control);
  /// After reading position `wanted` failed: refuses, naming lines 7 and 9,
  /// when the collection holds fewer lines.
  void refuseWhenShorter(const ControlLines& control, uint64_t wanted);
  /// Starts the result file named by `control` (as read by this cycle). The
  /// header of a new batch's file is returned written beside the old file,
  /// to be put in place by saveControl().
  std::optional<Folder::NewVersion> startResultFile(const ControlLines& control);
  /// The record of the cycle's puzzle is written: a stop from now on says so.
  /// Called with stops deferred since before the record was written.
  void puzzleDone(const FinishedPuzzle& puzzle);
  void endBatch();
  // The count that the end message shows.
  std::string elaboratedCount();
  /// Saves the control lines now. A `header` goes in place right before the
  /// control file's new version.
  void saveControl(Folder::NewVersion* header = nullptr) { store_.save(control_, header); }
  /// saveControl() for the first save of a new batch, with the control
  /// file's copy (see control/control_copy.h).
  void saveFirstControl(Folder::NewVersion* header);
  /// The copy of a continued batch, before the first save of its run.
  void copyContinuedBatch();
  /// The copy's text for the control file's `controlText`, trusting the
  /// puzzles before the position of control_.
  std::string copyText(std::string_view controlText) const;
  /// Whether the cycle of `position` skips its puzzle (see StartRepair).
  bool skipped(uint64_t position) const {
    return std::find(repair_.skipped.begin(), repair_.skipped.end(), position) !=
           repair_.skipped.end();
  }
  /// The end of a cycle: syncs the folder now and then, with the control
  /// file's copy (see control/control_copy.h).
  void cycleDone();

  Session& session_;
  FolderLock lock_;  // held from start-up to the end of the run
  ReservedNames names_;
  ControlLines control_;
  ControlStore store_;  // the saves of control_
  RecordWriter records_;
  Puzzle puzzle_;
  // Draws the passes of the puzzles solved on this thread; kept from puzzle
  // to puzzle, so that a last picture nobody looks at is never painted.
  std::unique_ptr<ScreenPassDisplay> display_;
  std::string line_;  // the collection line read by a cycle, in storage kept
  CollectionIndex index_;
  WorkerPlanner planner_;  // the workers that solve the puzzles ahead
  std::chrono::milliseconds syncInterval_ = std::chrono::seconds(1);
  std::string program_ = "sudoku-batch";
  std::unique_ptr<FileWorkBehind> behind_;
  PreparationFigures figures_;
  std::string resultStarted_;  // the result file this run started, "" before
  StartRepair repair_;         // what the start found and did
  uint64_t copySync_ = 0;      // the sync after which the copy written goes in place
  bool copyWritten_ = false;   // a copy's temporary is written and not yet in place
  // How the first save of the run comes with the control file's copy.
  enum class FirstCopy { None, NewBatch, Continued };
  FirstCopy firstCopy_ = FirstCopy::None;
  BatchObserver quiet_;
  BatchObserver* observer_ = &quiet_;
};

}  // namespace sudoku
