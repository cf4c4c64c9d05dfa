#include "app/earlier_verdicts.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "platform/thread_fan_out.h"
#include "platform/worker_thread.h"
#include "report/class_codes.h"
#include "report/result_file_reader.h"

namespace sudoku {

namespace {
constexpr int kNotSolved = classCodeIndex(kNotSolvedCode);
// Records per piece of work: enough that taking one costs nothing beside
// solving it, few enough that the cores share a short file.
constexpr size_t kChunk = 256;
}  // namespace

void VerdictSummary::add(uint64_t record, Verdict verdict, int classIndex) {
  std::optional<Listed> listed = listedAs(verdict, classIndex);
  if (!listed) return;
  List& list = lists[static_cast<int>(*listed)];
  // Past kShown only the count grows, so it can exceed the number of places filled.
  if (list.count < kShown) list.firstRecords[list.count] = record;
  ++list.count;
  if (*listed == Listed::Several && classIndex == kNotSolved) ++severalUnsolved;
}

void VerdictSummary::append(const VerdictSummary& later) {
  for (int k = 0; k < kListedKinds; ++k) {
    List& list = lists[k];
    const List& more = later.lists[k];
    // Fills only the places still free: with 2 records here and 3 in later, j = 0 alone is copied
    // and the count becomes 5.
    for (uint64_t j = 0; j < more.count && j < kShown && list.count + j < kShown; ++j) {
      list.firstRecords[list.count + j] = more.firstRecords[j];
    }
    list.count += more.count;
  }
  severalUnsolved += later.severalUnsolved;
}

EarlierVerdicts::~EarlierVerdicts() {
  // The flag is read between pieces, so the join lasts until each thread has finished the piece in
  // hand.
  stopping_.store(true);
  if (coordinator_.joinable()) coordinator_.join();
}

void EarlierVerdicts::start(std::string_view text, int threads) {
  started_ = true;
  // Read as leniently as the account counts the records per class.
  ResultFileReader reader(text, ResultFileCheck::Lenient);
  for (ResultRecord record; reader.next(record);) {
    ++records_;
    std::optional<RecordPuzzle> puzzle = recordPuzzle(record.puzzle, record.classIndex);
    if (puzzle && needsSearch(*puzzle)) pending_.push_back({record.number, *puzzle});
  }
  searched_ = pending_.size();
  if (pending_.empty()) {
    ready_.store(true, std::memory_order_release);
    return;
  }
  if (threads <= 0) return;
  try {
    coordinator_ = startWorkerThread([this, threads] {
      // Out of memory here is the run's failure, told when it is awaited.
      try {
        work(threads);
      } catch (...) {
        failure_ = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    // No thread to be had: wait() works them out.
  } catch (const std::bad_alloc&) {
    // Likewise without the memory for one.
  }
}

void EarlierVerdicts::wait() {
  if (!started_ || ready()) return;
  if (coordinator_.joinable()) {
    coordinator_.join();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  } else {
    work(1);
  }
}

void EarlierVerdicts::work(int threads) {
  const size_t chunks = (pending_.size() + kChunk - 1) / kChunk;
  std::vector<VerdictSummary> parts(chunks);
  std::atomic<size_t> next{0};
  auto solve = [&] {
    for (size_t chunk = next++; chunk < chunks && !stopping_.load(); chunk = next++) {
      const size_t end = std::min(pending_.size(), (chunk + 1) * kChunk);
      for (size_t k = chunk * kChunk; k < end; ++k) {
        const Pending& p = pending_[k];
        parts[chunk].add(p.record, verdictOn(p.puzzle), p.puzzle.classIndex);
      }
    }
  };
  // Each thread takes the next piece until none is left, so a thread that
  // cannot be had only leaves more pieces to the others.
  runOnThreads(std::min(chunks, static_cast<size_t>(std::max(threads, 1))),
               [&](size_t) { solve(); });
  if (stopping_.load()) return;
  for (const VerdictSummary& part : parts) summary_.append(part);
  pending_ = {};
  ready_.store(true, std::memory_order_release);
}

}  // namespace sudoku
