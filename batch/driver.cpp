#include "batch/driver.h"

#include <algorithm>
#include <cmath>
#include <system_error>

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
/// Puzzles queued, being solved or finished ahead, beyond one per worker: room
/// for the quick puzzles that follow a slow one.
constexpr size_t kAheadWindow = 256;
/// While the batch waits for a slow puzzle (longer than kAheadPatience), the
/// workers go on up to kAheadReach puzzles further; and none is queued while
/// those held hold kAheadBytes, so that the memory stays small.
constexpr size_t kAheadReach = 1024;
constexpr size_t kAheadBytes = size_t{3} << 20;
constexpr std::chrono::microseconds kAheadPatience{1000};
/// Puzzles queued at once, so that quick puzzles do not wake a worker each.
constexpr size_t kQueueBatch = 16;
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

// The passes of a puzzle solved on the batch thread, drawn as the display
// draws them, with a look at the gauge every few passes. Where a loop's
// passes are not each drawn, its passes are counted when it ends.
class BatchDriver::PassWatch : public PassDisplay {
 public:
  PassWatch(PassDisplay& display, BatchDriver& driver) : display_(display), driver_(driver) {}
  void startPuzzle() { passes_ = 0; }
  bool showsEveryPass() override {
    every_ = display_.showsEveryPass();
    return every_;
  }
  void drawPass(Puzzle& puzzle) override {
    display_.drawPass(puzzle);
    if (every_) return counted(1);
    if (!inLoop_) loopStart_ = puzzle.passes.count;
    inLoop_ = true;
  }
  void drawRepeatedPass(Puzzle& puzzle) override {
    display_.drawRepeatedPass(puzzle);
    if (every_) counted(1);
  }
  void drawLastPass(Puzzle& puzzle, int passCount, int actualCells) override {
    display_.drawLastPass(puzzle, passCount, actualCells);
  }
  void endPasses(const Puzzle& puzzle) override {
    display_.endPasses(puzzle);
    if (!inLoop_) return;
    inLoop_ = false;
    counted(std::max<int64_t>(1, int64_t{puzzle.passes.count} - loopStart_));
  }

 private:
  // A look costs a clock reading: a few hundred passes cost far more.
  static constexpr int64_t kPassesBetweenLooks = 256;
  void counted(int64_t passes) {
    const int64_t before = passes_;
    passes_ += passes;
    if (passes_ / kPassesBetweenLooks != before / kPassesBetweenLooks) {
      driver_.watchPuzzleInHand(passes_);
    }
  }
  PassDisplay& display_;
  BatchDriver& driver_;
  int64_t passes_ = 0;
  bool every_ = true;
  bool inLoop_ = false;  // a loop whose passes are counted at its end
  int64_t loopStart_ = 0;
};

BatchDriver::BatchDriver(Session& session, int jobs, JobsGauge* gauge)
    : session_(session),
      jobs_(jobs),
      gauge_(jobs > 1 ? gauge : nullptr),
      workersOn_(jobs > 1 && !gauge_),
      workersLeft_(jobs > 1),
      store_(session.folder),
      records_(session.folder) {}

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
  ahead_.reset();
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

namespace {

/// The collection position of a cycle whose saved position reads `position`;
/// 0 when no line is read (below 1, or the batch ends at that cycle, so that
/// a run stopped between the last saved position and the end of the batch
/// finishes the batch at its next start instead of reading past the end of
/// the collection).
uint64_t wantedPosition(const ControlLines& control) {
  const bool ending =
      numberValue(control.puzzleCount()) < numberValue(control.puzzlePosition()) + 1;
  double wanted = std::floor(numberValue(control.puzzlePosition()));
  if (wanted < 1 || ending) return 0;
  if (wanted > 1e18) wanted = 1e18;  // far past any file's end, without overflow
  return static_cast<uint64_t>(wanted);
}

/// The advance of the position and the report number that every cycle saves
/// before it solves; returns the report name of the cycle.
std::string advance(ControlLines& control) {
  addOne(control.puzzlePosition());
  std::string reportName = reportFileName(control.outputName(), control.reportNumber());
  addOne(control.reportNumber());
  return reportName;
}

/// The end test, on the position as saved.
bool endsBatch(const ControlLines& control) {
  return numberValue(control.puzzleCount()) < numberValue(control.puzzlePosition());
}

}  // namespace

BatchDriver::CycleEnd BatchDriver::runPuzzleCycle() {
  const auto cycleStart = RunningClock::now();
  cycleStart_ = cycleStart;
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
  if (workersOn_ && !ahead_) startWorkers();
  if (workersOn_) {
    commitAhead({wanted, std::move(line), std::move(reportName), control});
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
  PassDisplay* display = display_.get();
  startedInHand_ = false;
  if (gauge_ && workersLeft_) {
    // The workers may start while this puzzle is solved.
    if (!watch_) watch_ = std::make_unique<PassWatch>(*display_, *this);
    watch_->startPuzzle();
    inHand_ = wanted;
    inHandStart_ = start;
    display = watch_.get();
  }
  solveCollectionLine(puzzle_, session_, records_, *display, [&] {
    puzzleDone({puzzle_.reportName, records_.lastClassCode(), millisecondsSince(start),
                records_.lastReportName(), recordVerdict(records_.lastRecordLine())});
  });
  const auto solved = RunningClock::now();
  cycleDone();
  if (startedInHand_ && ahead_) ahead_->reachFurther(false);
  // A puzzle that started the workers is not of their window.
  if (gauge_ && !startedInHand_) {
    follow(gauge_->solvedHere(solved - start, RunningClock::now() - cycleStart));
  }
  return CycleEnd::NextPuzzle;
}

void BatchDriver::commitAhead(AheadKey key) {
  if (!ahead_->frontIs(key)) {
    // The first cycle, or the control file or the collection changed by hand:
    // what was solved ahead is not this puzzle's.
    ahead_->dropAll();
    lastQueued_ = key;
    ahead_->queue({std::move(key)});
  }
  queueAhead();
  const SolveAhead::Committed committed = ahead_->commitFront(
      session_, records_, [this](const FinishedPuzzle& puzzle) { puzzleDone(puzzle); },
      [this] { queueAhead(); });
  cycleDone();
  if (gauge_) {
    follow(gauge_->solvedAhead(committed.solving, committed.waited,
                               RunningClock::now() - cycleStart_));
    letWorkers();
  }
}

void BatchDriver::letWorkers() {
  if (!gauge_ || !ahead_) return;
  const int threads = static_cast<int>(ahead_->threads());
  ahead_->setWorkers(static_cast<size_t>(gauge_->workers(threads)));
}

void BatchDriver::follow(JobsGauge::Advice advice) {
  if (advice == JobsGauge::Advice::StartWorkers) {
    workersOn_ = workersLeft_;
    letWorkers();
  }
  if (advice == JobsGauge::Advice::StopWorkers && workersOn_) {
    // One job again: the work ahead is dropped, and the workers wait.
    workersOn_ = false;
    if (ahead_) ahead_->dropAll();
  }
}

void BatchDriver::watchPuzzleInHand(int64_t passes) {
  if (startedInHand_) {
    // The workers keep going while this puzzle takes long.
    if (workersOn_) queueAhead();
    return;
  }
  if (workersOn_ || !workersLeft_) return;
  const auto solving = RunningClock::now() - inHandStart_;
  if (gauge_->solvingHere(solving, passes) != JobsGauge::Advice::StartWorkers) return;
  startedInHand_ = true;
  workersOn_ = true;
  if (!ahead_) startWorkers();
  if (!workersOn_) return;
  // The next cycle reads back the control lines this one saved and takes
  // its puzzle from the workers.
  ahead_->dropAll();
  ahead_->reachFurther(true);
  lastQueued_ = AheadKey{inHand_, std::string(), std::string(), control_};
  queueAhead();
}

void BatchDriver::startWorkers() {
  // No more workers than puzzles left (this one included), so that a short
  // batch starts none.
  const double left =
      numberValue(control_.puzzleCount()) - numberValue(control_.puzzlePosition()) + 1;
  const int workers = left < jobs_ ? static_cast<int>(left) : jobs_;
  // Started once per run: a batch that could not have them goes on with one job.
  workersOn_ = workersLeft_ = false;
  if (workers < 2) return;
  try {
    const size_t window = static_cast<size_t>(workers) + kAheadWindow;
    ahead_ = std::make_unique<SolveAhead>(
        workers, SolveAhead::Bounds{window, window + kAheadReach, kAheadBytes, kAheadPatience},
        session_.clock);
    workersOn_ = workersLeft_ = true;
    letWorkers();
  } catch (const std::system_error&) {
    // No thread to be had: the batch thread solves every puzzle itself.
  }
}

void BatchDriver::queueAhead() {
  size_t room = ahead_->room();
  if (room < kQueueBatch) return;
  std::vector<AheadKey> keys;
  keys.reserve(room);  // `last` points into it
  const AheadKey* last = &lastQueued_;
  while (keys.size() < room) {
    // The cycle after the last one queued, as it will read the control file
    // that cycle saves; its line is read below.
    AheadKey next;
    try {
      next.control = controlLinesAsSaved(last->control);
    } catch (const FileError&) {
      break;  // the cycle itself refuses the lines
    } catch (const Refusal&) {
      break;
    }
    next.position = wantedPosition(next.control);
    // Only a run of consecutive positions is read ahead.
    if (next.position == 0 || (!keys.empty() && next.position != keys.back().position + 1)) break;
    if (skipped(next.position)) break;  // the cycle skips it
    next.reportName = advance(next.control);
    if (endsBatch(next.control)) break;
    keys.push_back(std::move(next));
    last = &keys.back();
  }
  if (keys.empty()) return;
  std::vector<std::string> lines;
  try {
    lines = aheadIndex_.fieldsFrom(session_.folder, keys.front().control.collectionFileName(),
                                   keys.front().position, keys.size());
  } catch (const FileError&) {
    return;  // the cycle itself reads the line again and reports the failure
  }
  keys.resize(lines.size());
  if (keys.empty()) return;
  for (size_t k = 0; k < keys.size(); ++k) keys[k].line = std::move(lines[k]);
  lastQueued_ = keys.back();
  ahead_->queue(std::move(keys));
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
