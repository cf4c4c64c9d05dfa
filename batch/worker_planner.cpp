#include "batch/worker_planner.h"

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

#include "batch/cycle_position.h"
#include "batch/solve_ahead.h"
#include "files/file_error.h"
#include "platform/refusal.h"
#include "platform/stopwatch.h"
#include "text/number_text.h"

namespace sudoku {

namespace {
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

// The passes of a puzzle solved on the batch thread, drawn as the display
// draws them, with a look at the gauge every few passes. Where a loop's
// passes are not each drawn, its passes are counted when it ends.
class WorkerPlanner::PassWatch : public PassDisplay {
 public:
  PassWatch(PassDisplay& display, WorkerPlanner& planner) : display_(display), planner_(planner) {}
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
      planner_.watchPuzzleInHand(passes_);
    }
  }
  PassDisplay& display_;
  WorkerPlanner& planner_;
  int64_t passes_ = 0;
  bool every_ = true;
  bool inLoop_ = false;  // a loop whose passes are counted at its end
  int64_t loopStart_ = 0;
};

WorkerPlanner::WorkerPlanner(Session& session, int jobs, JobsGauge* gauge,
                             const ControlLines& control, std::function<bool(uint64_t)> skipped)
    : session_(session),
      control_(control),
      skipped_(std::move(skipped)),
      jobs_(jobs),
      gauge_(jobs > 1 ? gauge : nullptr),
      workersOn_(jobs > 1 && !gauge_),
      workersLeft_(jobs > 1) {}

WorkerPlanner::~WorkerPlanner() = default;

void WorkerPlanner::stop() { ahead_.reset(); }

bool WorkerPlanner::solvesAhead() {
  if (workersOn_ && !ahead_) startWorkers();
  return workersOn_;
}

void WorkerPlanner::commit(AheadKey key, TimePoint cycleStart, RecordWriter& records,
                           const Hooks& hooks) {
  if (!ahead_->frontIs(key)) {
    // The first cycle, or the control file or the collection changed by hand:
    // what was solved ahead is not this puzzle's.
    ahead_->dropAll();
    lastQueued_ = key;
    ahead_->queue({std::move(key)});
  }
  queueAhead();
  const SolveAhead::Committed committed =
      ahead_->commitFront(session_, records, hooks.recorded, [this] { queueAhead(); });
  hooks.cycleDone();
  if (gauge_) {
    follow(
        gauge_->solvedAhead(committed.solving, committed.waited, RunningClock::now() - cycleStart));
    letWorkers();
  }
}

PassDisplay& WorkerPlanner::solvingHere(uint64_t position, TimePoint start, PassDisplay& display) {
  startedInHand_ = false;
  if (!gauge_ || !workersLeft_) return display;
  // The workers may start while this puzzle is solved.
  if (!watch_) watch_ = std::make_unique<PassWatch>(display, *this);
  watch_->startPuzzle();
  inHand_ = position;
  inHandStart_ = start;
  return *watch_;
}

void WorkerPlanner::solvedHere(TimePoint start, TimePoint solved, TimePoint cycleStart) {
  if (startedInHand_ && ahead_) ahead_->reachFurther(false);
  // A puzzle that started the workers is not of their window.
  if (gauge_ && !startedInHand_) {
    follow(gauge_->solvedHere(solved - start, RunningClock::now() - cycleStart));
  }
}

void WorkerPlanner::letWorkers() {
  if (!gauge_ || !ahead_) return;
  const int threads = static_cast<int>(ahead_->threads());
  ahead_->setWorkers(static_cast<size_t>(gauge_->workers(threads)));
}

void WorkerPlanner::follow(JobsGauge::Advice advice) {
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

void WorkerPlanner::watchPuzzleInHand(int64_t passes) {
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

void WorkerPlanner::startWorkers() {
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

void WorkerPlanner::queueAhead() {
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
    if (skipped_(next.position)) break;  // the cycle skips it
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

}  // namespace sudoku
