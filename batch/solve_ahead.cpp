#include "batch/solve_ahead.h"

#include <algorithm>
#include <system_error>

#include "batch/puzzle_solve.h"
#include "batch/verdict.h"
#include "board/puzzle.h"
#include "files/recording_sink.h"
#include "platform/stop_signals.h"
#include "platform/stopwatch.h"
#include "platform/worker_thread.h"
#include "report/pass_screen.h"

namespace sudoku {

namespace {

/// Solving asks for no key; the end of the batch does, on the batch thread.
class NoKeyboard : public Keyboard {
 public:
  void waitForKey() override {}
};

}  // namespace

int64_t millisecondsSince(std::chrono::steady_clock::time_point start) {
  // A stop that ends between the two readings may make it come out below 0.
  return std::max<int64_t>(
      0,
      std::chrono::duration_cast<std::chrono::milliseconds>(RunningClock::now() - start).count());
}

struct SolveAhead::Job {
  AheadKey key;
  bool finished = false;
  bool dropped = false;  // taken out of line before it finished
  size_t bytes = 0;      // counted in held_: a guess until it finishes
  // Written by the worker before `finished`, read by the batch thread after.
  FileLog log;
  std::optional<std::string> workFile;
  FinishedPuzzle result;
  std::chrono::steady_clock::duration solving{};
  std::unique_ptr<Screen> screen;  // made by the worker, not the batch thread
  std::exception_ptr error;
};

namespace {

// What a piece of memory costs beyond its bytes, about.
constexpr size_t kPerAllocation = 32;

/// About what a job finished holds: its key, its picture and its files.
size_t bytesFinished(const AheadKey& key, const FileLog& log,
                     const std::optional<std::string>& workFile) {
  size_t bytes = 3 * kPerAllocation + sizeof(Screen) + key.line.size() + key.reportName.size();
  for (const std::string& line : key.control.line) bytes += line.size();
  for (const FileLog::Entry& entry : log.entries) {
    bytes += entry.name.size() + entry.content.size() + 2 * kPerAllocation;
  }
  if (workFile) bytes += workFile->size() + kPerAllocation;
  return bytes;
}

}  // namespace

SolveAhead::SolveAhead(int workers, Bounds bounds, Clock& clock)
    : clock_(clock), bounds_(bounds), workers_(static_cast<size_t>(workers)) {
  for (int k = 0; k < workers; ++k) {
    try {
      threads_.push_back(startWorkerThread([this, k] { work(static_cast<size_t>(k)); }));
    } catch (const std::system_error&) {
      if (threads_.empty()) throw;
      break;  // the system gives no more threads: go on with those there are
    }
  }
  std::lock_guard lock(mutex_);
  workers_ = let_ = std::min(workers_, threads_.size());
}

SolveAhead::~SolveAhead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    line_.clear();
    unstarted_ = 0;
  }
  wake_.notify_all();
  parked_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool SolveAhead::frontIs(const AheadKey& key) {
  if (!ready_.empty()) return ready_.front()->key == key;
  std::lock_guard lock(mutex_);
  return !line_.empty() && line_.front()->key == key;
}

void SolveAhead::dropAll() {
  ready_.clear();
  spent_.clear();
  outstanding_ = 0;
  std::lock_guard lock(mutex_);
  // Those being solved count for nothing when they finish.
  for (const auto& job : line_) job->dropped = true;
  line_.clear();
  unstarted_ = 0;
  held_.store(0, std::memory_order_relaxed);
}

void SolveAhead::queue(std::vector<AheadKey> keys) {
  if (keys.empty()) return;
  outstanding_ += keys.size();
  // Until they finish, the jobs count for what a puzzle's files take about.
  held_.fetch_add(static_cast<int64_t>(keys.size() * kPuzzleBytes), std::memory_order_relaxed);
  {
    std::lock_guard lock(mutex_);
    if (toFree_.empty()) toFree_.swap(spent_);
    for (AheadKey& key : keys) {
      auto job = std::make_shared<Job>();
      job->key = std::move(key);
      job->bytes = kPuzzleBytes;
      line_.push_back(std::move(job));
    }
    unstarted_ += keys.size();
  }
  // One worker is woken; each worker that takes a job wakes the next while
  // jobs are waiting, so the batch thread pays for one wake-up only.
  wake_.notify_one();
}

size_t SolveAhead::room() {
  // waiting_ is only set on this thread, within commitFront.
  const size_t limit = waiting_ || reaching_ ? bounds_.reach : bounds_.window;
  const size_t held = heldBytes();
  if (held >= bounds_.bytes || outstanding_ >= limit) return 0;
  return std::min(limit - outstanding_, (bounds_.bytes - held) / kPuzzleBytes);
}

void SolveAhead::setWorkers(size_t workers) {
  // Asked after every puzzle: the lock is taken only for a change.
  const size_t let = std::clamp<size_t>(workers, 1, threads_.size());
  if (let == let_) return;
  let_ = let;
  {
    std::lock_guard lock(mutex_);
    workers_ = let;
  }
  // Those let in go to work; those no longer let in park when they wake.
  parked_.notify_all();
  wake_.notify_all();
}

SolveAhead::Committed SolveAhead::commitFront(
    Session& session, RecordWriter& records,
    const std::function<void(const FinishedPuzzle&)>& recorded,
    const std::function<void()>& refill) {
  Committed committed;
  if (ready_.empty()) {
    // Every finished puzzle at the front is taken at once, so that quick
    // puzzles cost the batch thread one lock a group.
    std::unique_lock lock(mutex_);
    if (!line_.front()->finished) {
      const auto start = RunningClock::now();
      auto finished = [&] { return line_.front()->finished; };
      // A puzzle that keeps the batch waiting longer than the patience is a
      // slow one: the workers may then run further ahead.
      if (!done_.wait_for(lock, bounds_.patience, finished)) {
        waiting_ = true;
        hungry_ = unstarted_ < workers_;
      }
      while (!finished()) {
        done_.wait(lock, [&] { return finished() || hungry_; });
        if (finished()) break;
        // The workers run short while the first puzzle takes long: they
        // go on further ahead, so that no core stands idle behind it.
        hungry_ = false;
        if (!refill) continue;
        lock.unlock();
        refill();
        lock.lock();
      }
      waiting_ = hungry_ = false;
      committed.waited = RunningClock::now() - start;
    }
    if (toFree_.empty()) toFree_.swap(spent_);
    while (!line_.empty() && line_.front()->finished) {
      ready_.push_back(std::move(line_.front()));
      line_.pop_front();
    }
  }
  std::shared_ptr<Job> job = std::move(ready_.front());
  ready_.pop_front();
  --outstanding_;
  held_.fetch_sub(static_cast<int64_t>(job->bytes), std::memory_order_relaxed);
  if (job->error) std::rethrow_exception(job->error);
  const auto writing = RunningClock::now();
  session.screen.showPicture(*job->screen);
  if (job->workFile) session.workFile.writeFinal(*job->workFile);
  {
    stop_signals::StopsDeferred stops;
    // The record goes through the batch's writer, which keeps the result
    // file open; everything else is written as the worker wrote it.
    for (const FileLog::Entry& entry : job->log.entries) {
      if (entry.append && entry.name == records.resultFile()) {
        records.appendToResultFile(entry.content);
      } else {
        FileLog::replay(entry, session.folder);
      }
    }
    recorded(job->result);
  }
  session.screen.present();
  committed.writing = RunningClock::now() - writing;
  committed.solving = job->solving;
  spent_.push_back(std::move(job));
  return committed;
}

void SolveAhead::work(size_t index) {
  NoKeyboard keyboard;
  MersenneRandomSource random;
  auto puzzle = std::make_unique<Puzzle>();
  while (true) {
    std::shared_ptr<Job> job;
    std::vector<std::shared_ptr<Job>> spent;
    bool more = false;
    bool hungry = false;
    {
      std::unique_lock lock(mutex_);
      while (!stopping_ && (index >= workers_ || unstarted_ == 0)) {
        if (index < workers_) {
          wake_.wait(lock);
          continue;
        }
        // A wake-up meant for a worker let in is passed on.
        if (unstarted_ > 0) wake_.notify_one();
        parked_.wait(lock);
      }
      if (stopping_) return;
      spent.swap(toFree_);
      job = line_[line_.size() - unstarted_];
      --unstarted_;
      more = unstarted_ > 0;
      // Fewer jobs waiting than workers, behind a first one still being
      // solved: the batch thread may queue more.
      if (waiting_ && !hungry_ && unstarted_ < workers_) hungry = hungry_ = true;
    }
    if (more) wake_.notify_one();
    if (hungry) done_.notify_one();
    spent.clear();
    try {
      RecordingSink sink(job->log);
      // The work file's last version is kept for the batch thread to write.
      job->screen = std::make_unique<Screen>();
      PuzzleSession session(*job->screen, clock_, random, keyboard, WorkFile());
      const ControlLines& control = job->key.control;
      // A recording sink takes a file when it is closed.
      RecordWriter records(sink, false);
      records.setOutputName(control.outputName());
      startPuzzle(*puzzle, clock_);
      puzzle->collectionLine = job->key.line;
      puzzle->reportName = job->key.reportName;
      auto start = RunningClock::now();
      {
        // Painted when the display goes, on this thread: the batch thread
        // only copies the picture.
        ScreenPassDisplay display(session,
                                  progressText(control.reportNumber(), control.puzzleCount()));
        solveCollectionLine(*puzzle, session, records, display);
      }
      job->workFile = session.workFile.keptFinal();
      job->solving = RunningClock::now() - start;
      job->result = {puzzle->reportName, records.lastClassCode(), millisecondsSince(start),
                     records.lastReportName(), recordVerdict(records.lastRecordLine())};
    } catch (...) {
      job->error = std::current_exception();
    }
    const size_t bytes = sizeof(Job) + bytesFinished(job->key, job->log, job->workFile);
    bool awaited = false;
    {
      std::lock_guard lock(mutex_);
      job->finished = true;
      if (!job->dropped) {
        held_.fetch_add(static_cast<int64_t>(bytes) - static_cast<int64_t>(job->bytes),
                        std::memory_order_relaxed);
        job->bytes = bytes;
      }
      // Only the first in line is ever waited for.
      awaited = !line_.empty() && line_.front() == job;
    }
    if (awaited) done_.notify_one();
  }
}

}  // namespace sudoku
