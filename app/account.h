// The account of a run, printed on standard error when the batch ends (after
// the key, with the terminal restored) and when a signal stops it: what the
// preparation made of the collection, the records of the result file per
// class, the puzzles left unsolved, the puzzles of this run with their time,
// and where the results are.
//
// A signal can stop the run at any moment, so the account is kept in a form
// that a signal handler can write out: texts fixed at start-up, counters and
// names updated in place after every puzzle, composed without allocating.
// The account also lists the puzzles of the whole result file that have no
// solution, several, or one that the method did not find: the workers give
// the verdicts of this run's puzzles, and those of earlier runs are worked out
// in the background from start-up on.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "app/earlier_verdicts.h"
#include "batch/batch_observer.h"
#include "files/files.h"
#include "platform/stopwatch.h"
#include "platform/worker_thread.h"
#include "report/class_codes.h"

namespace sudoku {

/// The preparation's lines of the account, e.g. "no puzzle found in x.txt: ...";
/// `outputName` (the control file's line 3) goes into the commands it proposes,
/// which name the program as `program` (shell-quoted).
std::string preparationAccount(const PreparationFigures& figures,
                               const std::string& outputName = "",
                               const std::string& program = "sudoku-batch");

/// Records per class of a result file's text: s, g, d, k, k+, n, other.
ClassCounts countRecords(std::string_view resultFile);

class RunAccount : public BatchObserver {
 public:
  /// `verdictThreads` work out the verdicts of the records of earlier runs
  /// (with 0, text() works them out and a stop account leaves them out).
  RunAccount(Folder& folder, Stopwatch& stopwatch, int verdictThreads = hardwareThreads());

  void startingResults(const ControlLines& control, bool continuing, bool resultFileThere) override;
  void startRepaired(const StartRepair& repair) override;
  void prepared(const PreparationFigures& figures, const ControlLines& control) override;
  void puzzleStarted(uint64_t position, uint64_t count, const std::string& reportName) override;
  void puzzleFinished(const FinishedPuzzle& puzzle) override;
  /// The run's time ends here, not after the wait for the end key.
  void batchEnding() override;

  /// Makes the account repeat what the start said at once of the results it
  /// replaces: for a screen that paints over it on the same terminal.
  void repeatStartNotice(bool repeat) { repeatStartNotice_ = repeat; }

  /// What --new made of the user's file, told in place of the preparation
  /// when the preparation left the collection as --new wrote it.
  void describeSourceAs(const std::string& newBatchAccount);
  /// The program as the commands the account proposes name it (shell-quoted;
  /// "sudoku-batch" until set).
  void setProgram(const std::string& program) { program_ = program; }
  /// The run is a shard's, whose end solves in its place the puzzle a stop
  /// cut short: the account says so instead of how to solve it alone.
  void solveCutShortAtEnd(bool atEnd) { cutShortSolvedAtEnd_ = atEnd; }

  /// The result file and its records per class, for the end screen's
  /// status line: "solrun1.txt: 3 records, s 3 g 0 d 0 k 0 k+ 0 n 0".
  std::string resultSummary();
  /// The same as figures: the result file, its records, and those per class.
  struct ResultCounts {
    std::string file;
    uint64_t records = 0;
    std::array<uint64_t, kClassCount> classes{};
  };
  ResultCounts resultCounts();

  /// The account as of now, once the verdicts of earlier runs are all
  /// there; "" before start-up was done.
  std::string text();
  /// Writes the account to `fd`; safe in a signal handler.
  void writeTo(int fd);

  /// Makes a stop by signal write this account to standard error once the
  /// terminal is restored.
  void reportOnStop();

 private:
  static constexpr size_t kNameSize = 96;
  static constexpr int kShownUnsolved = 5;
  using Name = std::array<char, kNameSize>;
  static void setName(Name& name, std::atomic<uint32_t>& length, std::string_view text);
  // A name of the output as shown: its invisible bytes escaped.
  std::string shown(const std::string& name) const;

  // Composes the account into `out` (of `capacity` bytes) without
  // allocating; returns its length.
  size_t compose(char* out, size_t capacity);

  // This run's puzzles on one list of verdicts, with the first names.
  static constexpr int kShownVerdicts = VerdictSummary::kShown;
  struct VerdictNames {
    std::atomic<uint64_t> count{0};
    std::array<Name, kShownVerdicts> names{};
    std::array<std::atomic<uint32_t>, kShownVerdicts> lengths{};
  };

  Folder& folder_;
  Stopwatch& stopwatch_;
  int verdictThreads_;
  // Fixed at start-up.
  std::string preparation_;
  std::string source_;  // what --new made of the user's file, or ""
  std::string program_ = "sudoku-batch";
  bool cutShortSolvedAtEnd_ = false;
  std::string resultFile_;
  std::string startedAnew_;      // what a new batch replaced, or ""
  StartRepair repair_;           // what the start of a continued batch repaired
  bool resumedResults_ = false;  // a continued batch kept a result file it found
  bool noPrint_ = false;         // every solution report went to one file
  bool escapeNames_ = false;     // the output's names hold bytes to escape
  bool repeatStartNotice_ = false;
  std::atomic<bool> ready_{false};
  ClassCounts earlier_{};  // records the result file held at start-up
  int64_t startMs_ = 0;
  // Updated after every puzzle.
  std::array<std::atomic<uint64_t>, kClassCount + 1> thisRun_{};
  std::atomic<uint64_t> finished_{0};
  std::atomic<int64_t> lastFinishedMs_{0};
  std::atomic<int64_t> endMs_{-1};
  uint64_t currentPosition_ = 0;
  std::string collectionFile_;
  std::atomic<int64_t> slowestMs_{-1};
  Name slowest_{};
  std::atomic<uint32_t> slowestLength_{0};
  std::array<Name, kShownUnsolved> unsolved_{};
  std::array<std::atomic<uint32_t>, kShownUnsolved> unsolvedLength_{};
  std::atomic<uint64_t> unsolvedCount_{0};
  Name firstReport_{}, lastReport_{}, current_{};
  std::atomic<uint32_t> firstReportLength_{0}, lastReportLength_{0}, currentLength_{0};
  std::array<VerdictNames, kListedKinds> verdicts_{};
  std::atomic<uint64_t> severalUnsolved_{0};
  EarlierVerdicts earlierVerdicts_;
};

}  // namespace sudoku
