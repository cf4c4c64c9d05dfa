#include "batch/driver.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "batch/cycle_position.h"
#include "batch/puzzle_solve.h"
#include "batch/solve_ahead.h"
#include "batch/start_repair.h"
#include "batch/verdict.h"
#include "collection/collection_files.h"
#include "collection/import.h"
#include "collection/preprocess.h"
#include "control/control_copy.h"
#include "control/control_file.h"
#include "control/control_limits.h"
#include "control/reserved_names.h"
#include "control/stop_message.h"
#include "files/file_error.h"
#include "platform/refusal.h"
#include "platform/stop_signals.h"
#include "platform/stopwatch.h"
#include "report/pass_screen.h"
#include "report/records.h"
#include "report/result_file_reader.h"
#include "text/escape.h"
#include "text/number_text.h"

namespace sudoku {

namespace {
/// The screen row of the end-of-batch message.
constexpr int kEndMessageRow = 10;
}  // namespace

namespace {

// Where the name of a collection that is not there comes from.
std::string missingCollectionHint(const std::string& name) {
  const std::string shown = escapedText(name);
  if (name.size() > 4 && name.ends_with(".txt")) {
    return "\n  line 1 of " + std::string(kControlFileName) +
           " holds the collection's name without .txt: '" +
           escapedText(name.substr(0, name.size() - 4)) + "', not '" + shown + "'";
  }
  return "\n  the name comes from line 1 of " + std::string(kControlFileName) + " ('" + shown +
         "', the collection's name without .txt)";
}

}  // namespace

BatchDriver::BatchDriver(Session& session, int jobs, JobsGauge* gauge)
    : session_(session),
      store_(session.folder),
      records_(session.folder),
      planner_(session, jobs, gauge, control_,
               [this](uint64_t position) { return skipped(position); }) {}

BatchDriver::~BatchDriver() = default;

void BatchDriver::run() {
  try {
    startUp();
    while (runPuzzleCycle() == CycleEnd::NextPuzzle) {
    }
  } catch (...) {
    // A failing batch leaves no temporary of its own behind.
    if (copyWritten_) discardControlCopyTemporary(session_.folder, session_.stops);
    throw;
  }
  planner_.stop();
}

void BatchDriver::startUp() {
  Folder& folder = session_.folder;
  lock_ = folder.lock();
  // Everything is checked before the first file is written, so that a start
  // refused for a typo leaves the folder as it was.
  try {
    readControlOrCopy(folder, control_, repair_);
  } catch (const FileError& error) {
    if (folder.exists(kControlFileName)) throw;
    throw FileError(std::string(error.what()) + "\n  this folder holds no batch: " + program_ +
                    " --new FILE makes one from a puzzle file");
  }
  finishStoppedNewBatch(folder, control_);
  names_.checkAtStartUp(folder, control_);
  checkControlLimits(control_);
  setStopPoint(BatchPoint::Before, control_);
  try {
    folder.openForReading(control_.collectionFileName());
  } catch (const FileError& error) {
    if (folder.exists(control_.collectionFileName())) throw;
    throw FileError(std::string(error.what()) + missingCollectionHint(control_.collectionName()));
  }
  checkUserMayChange(folder, control_.collectionFileName());
  checkUserMayChange(folder, kControlFileName);
  refuseHandEditedPosition(folder, index_, control_, program_);
  // The preparation reads the collection's name from the file.
  if (repair_.restored) folder.replace(kControlFileName, controlFileText(control_), true);

  preprocessCollection(session_, &figures_);
  repairAtStart(folder, index_, control_, repair_);
  // A stop by signal, too, leaves the folder on stable storage.
  session_.stops.syncOnStop();
  behind_ = std::make_unique<FileWorkBehind>(folder, folder.slowCloses(), syncInterval_);
  store_.closeBehind(behind_.get());
}

std::optional<Folder::NewVersion> BatchDriver::startResultFile(const ControlLines& control) {
  // A batch that continues keeps the records it has; a new batch starts
  // anew, but only in its first cycle, with the save of the advanced
  // position: a start that fails before (no space, memory or permission for
  // the preparation, a collection that cannot be read, a control file that
  // cannot be saved) keeps the earlier results. The new header is renamed
  // over them only once the control file's new version is written, and
  // right before it is renamed: a stop between the two leaves the header
  // with position 1, which begins the batch anew; the other order would
  // append the new batch to the old results. A result file named anew
  // during the run gets its header too.
  const bool first = resultStarted_.empty();
  // A start that solves again from puzzle 1 still continues its batch.
  const bool continuing = !first || numberValue(control.puzzlePosition()) > 1 || repair_.from != 0;
  if (first) {
    observer_->startingResults(control, continuing,
                               session_.folder.exists(control.resultFileName()));
  }
  std::optional<Folder::NewVersion> header;
  records_.startResultFile(session_.folder, continuing, continuing ? nullptr : &header);
  resultStarted_ = records_.resultFile();
  if (first) {
    firstCopy_ = continuing ? FirstCopy::Continued : FirstCopy::NewBatch;
    if (continuing) observer_->startRepaired(repair_);
    observer_->prepared(figures_, control);
  }
  return header;
}

std::string BatchDriver::copyText(std::string_view controlText) const {
  const uint64_t position = static_cast<uint64_t>(numberValue(control_.puzzlePosition()));
  std::vector<uint64_t> skipped;
  for (uint64_t at : repair_.skipped) {
    if (at >= position) skipped.push_back(at);
  }
  return controlCopyText(controlText, position, skipped);
}

void BatchDriver::saveFirstControl(Folder::NewVersion* header) {
  // A new batch's first save comes with a copy of the same lines, synced on
  // its own and put in place before the control file's first rename (which
  // a start that finds position 1 undoes anyway). Nothing before it is on
  // the disk: it trusts nothing but position 1.
  Folder& folder = session_.folder;
  try {
    copyWritten_ = true;
    replaceControlCopy(folder, session_.stops, controlCopyText(store_.text().of(control_), 1, {}));
    copyWritten_ = false;
  } catch (const FileError&) {
    if (header) folder.discard(*header);  // the earlier results stay
    throw;
  }
  firstCopy_ = FirstCopy::None;
  saveControl(header);
}

void BatchDriver::copyContinuedBatch() {
  // The lines as this first cycle read them, once the start's repair is on
  // the disk: the puzzles before their position are whole or skipped. Made
  // after every check of the start, right before its first save.
  Folder& folder = session_.folder;
  copyWritten_ = true;
  writeControlCopy(folder, session_.stops, copyText(controlFileText(control_)));
  folder.syncAll();
  putControlCopyInPlace(folder, session_.stops);
  copyWritten_ = false;
  firstCopy_ = FirstCopy::None;
}

void BatchDriver::cycleDone() {
  // The copy written before the last sync goes in place once that sync is
  // done; a new one is written before the next sync.
  Folder& folder = session_.folder;
  if (copySync_ != 0 && behind_->syncsDone() >= copySync_) {
    putControlCopyInPlace(folder, session_.stops);
    copySync_ = 0;
    copyWritten_ = false;
  }
  if (copySync_ != 0) {
    behind_->cycleDone();
    return;
  }
  copySync_ = behind_->cycleDone([&] {
    copyWritten_ = true;
    writeControlCopy(folder, session_.stops, copyText(store_.text().of(control_)));
  });
  if (copySync_ != 0 && behind_->syncsDone() >= copySync_) {
    putControlCopyInPlace(folder, session_.stops);
    copySync_ = 0;
    copyWritten_ = false;
  }
}

namespace {

std::string whole(const std::string& number) {
  return std::to_string(static_cast<uint64_t>(numberValue(number)));
}

std::string linesOf(uint64_t fields) {
  return std::to_string(fields) + (fields == 1 ? " line" : " lines");
}

}  // namespace

void BatchDriver::checkCountFits(const ControlLines& control) {
  // A count typed by hand, or one made for a longer collection: the batch
  // would read past the end at the position before the count, or solve the
  // end marker (the last line, a repeat) as a puzzle of its own at a count
  // one past it. The batch ends at the count's line, so it must be there.
  const double count = numberValue(control.puzzleCount());
  if (numberValue(control.puzzlePosition()) >= count) return;
  const uint64_t fields = index_.countFields(session_.folder, control.collectionFileName());
  if (count <= static_cast<double>(fields)) return;
  throw Refusal::of(kControlFileName,
                    "line 9 (" + whole(control.puzzleCount()) + ") counts past the end of " +
                        escapedText(control.collectionFileName()) + ", which holds " +
                        linesOf(fields) + "; set line 9 to 0 to count them");
}

void BatchDriver::refuseWhenShorter(const ControlLines& control, uint64_t wanted) {
  uint64_t fields = 0;
  try {
    fields = index_.countFields(session_.folder, control.collectionFileName());
  } catch (const FileError&) {
    return;  // the failure to read is the one to report
  }
  if (wanted <= fields) return;
  throw Refusal::of(kControlFileName,
                    "line 7 (" + std::to_string(wanted) + ") is past the end of " +
                        escapedText(control.collectionFileName()) + ", which holds " +
                        linesOf(fields) + "; line 9 (" + whole(control.puzzleCount()) +
                        ") counts more: was the collection made shorter? Set line 7 to 1 and "
                        "line 9 to 0 to begin the batch anew");
}

BatchDriver::CycleEnd BatchDriver::runPuzzleCycle() {
  const auto cycleStart = RunningClock::now();
  ControlLines& control = control_;
  // The version this program saved last is taken as it stands; whether the
  // file is still that version is looked at right before this cycle saves.
  const bool unchanged = store_.saved();
  if (unchanged) {
    readBackAsSaved(control);
  } else {
    readControlFile(session_.folder, control);
  }
  names_.checkCycle(session_.folder, control, unchanged);
  checkControlLimits(control, unchanged);
  records_.setOutputName(control.outputName());
  // Any zero counts them ("00" too): the line is read as a number.
  const bool counted = numberValue(control.puzzleCount()) == 0;
  if (counted) {
    uint64_t count = index_.countPuzzles(session_.folder, control.collectionFileName());
    control.puzzleCount() = numberText(static_cast<double>(count));
  }
  // This version (the count filled in, the lines as read) is saved only when
  // the cycle cannot reach the save of the advanced position below: a stop in
  // between leaves the previous version, which resumes at the same puzzle.
  showControlLines(session_.screen, control);
  // At the start, and whenever the file was read anew (edited during the
  // run), the count must end the batch at a line the collection has.
  if ((resultStarted_.empty() || !unchanged) && !counted) checkCountFits(control);

  const uint64_t wanted = wantedPosition(control);
  std::string& line = line_;
  line.clear();
  if (wanted != 0) {
    try {
      index_.fieldAt(session_.folder, control.collectionFileName(), wanted, line);
    } catch (const FileError&) {
      saveControl();
      refuseWhenShorter(control, wanted);
      throw;
    }
  }
  std::optional<Folder::NewVersion> header;
  if (records_.resultFile() != resultStarted_) header = startResultFile(control);
  if (unchanged && !store_.asSaved()) {
    // Edited since the last save (in place or by a rename): this cycle
    // starts again from the file as it now stands, so that the save does not
    // undo the edit.
    store_.forget();
    return CycleEnd::NextPuzzle;
  }
  if (firstCopy_ == FirstCopy::Continued) copyContinuedBatch();
  std::string reportName = advance(control);
  {
    // A stop shows the position that the control file holds.
    stop_signals::StopsDeferred stops;
    showControlLines(session_.screen, control);
    if (firstCopy_ == FirstCopy::NewBatch) {
      saveFirstControl(header ? &*header : nullptr);
    } else if (header) {
      saveControl(&*header);
    } else {
      store_.advance(control_);
    }
    setStopPoint(BatchPoint::During, control);
  }

  if (endsBatch(control)) {
    observer_->batchEnding();
    endBatch();
    return CycleEnd::EndOfBatch;
  }
  if (skipped(wanted)) {
    // Cut short by a stop before the puzzles the start solves again:
    // skipped, as the saved position had it.
    return CycleEnd::NextPuzzle;
  }
  // The end marker is counted but never solved.
  observer_->puzzleStarted(wanted, static_cast<uint64_t>(numberValue(control.puzzleCount()) - 1),
                           reportName);
  if (planner_.solvesAhead()) {
    planner_.commit(
        {wanted, std::move(line), std::move(reportName), control}, cycleStart, records_,
        {[this](const FinishedPuzzle& puzzle) { puzzleDone(puzzle); }, [this] { cycleDone(); }});
    return CycleEnd::NextPuzzle;
  }
  // Only a puzzle solved on this thread needs the state; one solved ahead
  // was set up by its worker.
  startPuzzle(puzzle_, session_.clock);
  puzzle_.collectionLine.swap(line);  // both keep their storage
  puzzle_.reportName = std::move(reportName);
  auto start = RunningClock::now();
  if (!display_) display_ = std::make_unique<ScreenPassDisplay>(session_, std::string());
  display_->setProgress(progressText(control.reportNumber(), control.puzzleCount()));
  PassDisplay& display = planner_.solvingHere(wanted, start, *display_);
  solveCollectionLine(puzzle_, session_, records_, display, [&] {
    puzzleDone({puzzle_.reportName, records_.lastClassCode(), millisecondsSince(start),
                records_.lastReportName(), recordVerdict(records_.lastRecordLine())});
  });
  const auto solved = RunningClock::now();
  cycleDone();
  planner_.solvedHere(start, solved, cycleStart);
  return CycleEnd::NextPuzzle;
}

void BatchDriver::puzzleDone(const FinishedPuzzle& puzzle) {
  setStopPoint(BatchPoint::After, control_);
  observer_->puzzleFinished(puzzle);
}

namespace {

// The position in the collection of the first record of the result file; 0
// when it has none or its puzzle is not in the collection before `limit`. A
// prepared collection holds each puzzle once, so the record names its line.
uint64_t firstRecordPosition(Folder& folder, const std::string& resultFile,
                             const std::string& collectionFile, uint64_t limit) {
  try {
    std::unique_ptr<File> results = folder.open(resultFile, OpenMode::ReadOwn);
    std::string head(static_cast<size_t>(resultHeaderSize()) + 512, '\0');
    head.resize(results->readAt(0, head.data(), head.size()));
    results->close();
    ResultFileReader reader(head, ResultFileCheck::Lenient);
    ResultRecord record;
    if (!reader.next(record)) return 0;
    const std::string puzzle(record.puzzle);
    FieldReader collection = folder.openForReading(collectionFile);
    std::string field;
    for (uint64_t position = 1; position < limit && !collection.atEnd(); ++position) {
      collection.readField(field);
      if (field == puzzle) return position;
    }
  } catch (const FileError&) {
    // The count as the control file holds it is shown instead.
  }
  return 0;
}

}  // namespace

std::string BatchDriver::elaboratedCount() {
  // A batch that began at the first puzzle went through as many lines as
  // its count, the end marker included. One that began further on (a shard
  // of a larger batch) went through those from its first on: its count is
  // where it ends, not how many it solved.
  const std::string& count = control_.puzzleCount();
  const double value = numberValue(count);
  if (value < 2 || value > 1e15) return count;
  const uint64_t end = static_cast<uint64_t>(value);
  const uint64_t first = firstRecordPosition(session_.folder, records_.resultFile(),
                                             control_.collectionFileName(), end);
  return first > 1 ? std::to_string(end - first + 1) : count;
}

void BatchDriver::endBatch() {
  Screen& screen = session_.screen;
  ControlLines& control = control_;
  const std::string elaborated = elaboratedCount();
  screen.clear();
  screen.beep();
  screen.moveTo(kEndMessageRow, 1);
  screen.write(elaborated + " sudokus have been elaborated, hit any key to stop the program");
  screen.endLine();

  // An edit made during the last puzzle is kept: the lines are taken from
  // the file as it now stands. One that broke the file is left for the next
  // start to refuse, rather than written over.
  bool save = true;
  if (!store_.asSaved()) {
    try {
      readControlFile(session_.folder, control);
    } catch (const FileError&) {
      save = false;
    } catch (const Refusal&) {
      save = false;
    }
  }
  control.reportNumber() = "1";
  control.puzzlePosition() = "1";
  control.puzzleCount() = "0";
  {
    stop_signals::StopsDeferred stops;
    if (save) saveControl();
    setStopPoint(BatchPoint::Done, control);
  }

  session_.workFile.close();
  session_.folder.remove(kWorkFileName);
  session_.folder.remove(kBufferFileName);
  if (control.outputName() == kNoPrintOutput) session_.folder.remove(kNoPrintFileName);
  store_.release();
  behind_->finish();
  // The ended batch is on the disk: its copy has served.
  removeControlCopy(session_.folder);

  observer_->endShown(session_.keyboard.waits());
  // Keys typed during the run go before the end screen appears: only a key
  // pressed once it stands ends the wait.
  session_.keyboard.discardTypedKeys();
  screen.present(true);
  session_.keyboard.waitForKey();
}

}  // namespace sudoku
