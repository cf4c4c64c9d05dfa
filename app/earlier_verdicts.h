// The verdicts on the records that the result file held when the run started
// (those of the earlier runs of a resumed batch), which no worker of this run
// gives: worked out on every core in the background while the batch runs, so
// that the account counts the whole result file.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <string_view>
#include <thread>
#include <vector>

#include "batch/verdict.h"

namespace sudoku {

/// The records on each list of the account, with the numbers (from 1) of the
/// first few in the result file.
struct VerdictSummary {
  static constexpr int kShown = 3;
  struct List {
    uint64_t count = 0;
    std::array<uint64_t, kShown> firstRecords{};
  };
  std::array<List, kListedKinds> lists{};
  uint64_t severalUnsolved = 0;  ///< records with several solutions and class n

  /// Counts record number `record`, after those counted so far.
  void add(uint64_t record, Verdict verdict, int classIndex);
  /// Counts the records of `later`, which all follow these.
  void append(const VerdictSummary& later);
};

class EarlierVerdicts {
 public:
  EarlierVerdicts() = default;
  /// Stops the work and waits for its threads.
  ~EarlierVerdicts();
  EarlierVerdicts(const EarlierVerdicts&) = delete;
  EarlierVerdicts& operator=(const EarlierVerdicts&) = delete;

  /// Starts on the records of `resultFile` (a result file's text, read here)
  /// with up to `threads` threads; with 0 they are worked out when awaited.
  void start(std::string_view resultFile, int threads);
  /// Whether summary() is complete; safe in a signal handler.
  bool ready() const { return ready_.load(std::memory_order_acquire); }
  /// Waits until it is (returns at once before start()); rethrows what the
  /// work in the background failed with (out of memory).
  void wait();
  /// The lists; complete once ready().
  const VerdictSummary& summary() const { return summary_; }
  /// Records of the result file (whole or not), and those among them that
  /// need a search.
  uint64_t records() const { return records_; }
  uint64_t searched() const { return searched_; }

 private:
  struct Pending {
    uint64_t record;
    RecordPuzzle puzzle;
  };
  void work(int threads);

  std::vector<Pending> pending_;
  bool started_ = false;
  uint64_t records_ = 0;
  uint64_t searched_ = 0;
  VerdictSummary summary_;
  std::atomic<bool> ready_{false};
  std::atomic<bool> stopping_{false};
  std::thread coordinator_;
  std::exception_ptr failure_;  // set by the background work, read after joining it
};

}  // namespace sudoku
