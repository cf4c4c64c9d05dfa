// Puzzle: every piece of state that belongs to the puzzle cycle.
//
// The head of each cycle resets it by assigning a fresh value (`puzzle = {}`);
// nothing one puzzle computed survives into the next except what is on disk.
// The board sits at the top; each stage's own values form a small group named
// after the stage that owns them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/cell_table.h"
#include "console/screen.h"

namespace sudoku {

/// Colours of the cells on the pass screen.
constexpr uint8_t kPlainCellColour = Screen::kPlainColour;
constexpr uint8_t kClueColour = Screen::kLightGreen;
/// The cell the crusher set last, and its outer cell while it is in use.
constexpr uint8_t kTrialCellColour = Screen::kLightRed;
constexpr uint8_t kOuterCellColour = Screen::kLightMagenta;

/// Guesses on one load before the crusher stage takes over, and counted
/// passes in one pass loop; a crusher trial gets tighter bounds for both.
constexpr int kGuessLimit = 50;
constexpr int kPassLimit = 15;
constexpr int kCrusherGuessLimit = 15;
constexpr int kCrusherPassLimit = 8;

/// Rows 1..10 of the built-in table; rows 0 and 11..15 stay "". The rows
/// view texts kept for the whole run, so that a fresh puzzle's copy of the
/// table costs no allocation.
using KnownPuzzleTable = std::array<std::array<std::string_view, 2>, 16>;

/// A cell of the board by its row and column, 1..9 each.
struct CellPlace {
  int row = 0;
  int column = 0;
  bool operator==(const CellPlace&) const = default;
};

/// A guessed cell: where the guess went and the value it took.
struct CellGuess {
  int row = 0;
  int column = 0;
  int value = 0;
};

/// A cell with two candidates at the guessing snapshot: a guess takes one of them.
struct PairCell {
  int smaller = 0;
  int larger = 0;
  int row = 0;
  int column = 0;
  bool operator==(const PairCell&) const = default;
};

/// What guessing has done to the puzzle so far (search/guessing): what its
/// screen, report and record say of guesses.
struct GuessOutcome {
  /// Set at the first stall, when guessing is turned on (the answer to its
  /// prompt is always yes); it stays on through every reload of the puzzle.
  bool entered = false;
  int count = 0;    ///< guesses made
  CellGuess first;  ///< the two cells of the latest guess, once count > 0
  CellGuess second;
};

/// What the crusher stage has done to the puzzle so far (search/crusher).
struct CrusherOutcome {
  std::optional<CellPlace> setCell;    ///< the trial cell of the latest trial grid
  std::optional<CellPlace> outerCell;  ///< the outer cell, once the trials fix a digit in it
  int powerTrials = 0;                 ///< trial grids written
};

/// The parse of the puzzle text (board/parse), on the first load only.
struct ParseState {
  std::array<std::string, 12> workLines;  ///< fields read from the work file, at most twelve
  std::array<std::string, 10> rows;       ///< rows built by parsing; the first nine are used
  std::string text;                       ///< the first nine rows joined
};

/// The loads of the grid (board/loader) and the built-in table (board/known_puzzles).
struct LoadState {
  Grid<uint8_t> givenValues{};      ///< the grid as first loaded
  std::array<std::string, 9> rows;  ///< the rows as the last load read them
  int clues = 0;                    ///< filled cells of the latest load
  int knownCells = 0;               ///< clues of the first load
  std::string puzzleLine;           ///< the first load's 81 values as digits
  KnownPuzzleTable knownPuzzles;    ///< the built-in table
  std::string knownSolution;        ///< solution of a built-in puzzle, else ""
};

/// The pass loop's counters (deduce/pass_loop).
struct PassState {
  int count = 0;             ///< counted passes
  int limit = 0;             ///< bound on count: kPassLimit or kCrusherPassLimit
  int actualCells = 0;       ///< filled cells at the last counted pass
  int hiddenSingleTurn = 0;  ///< 1 rows, 2 columns, 3 boxes
  int nakedSinglesFound = 0;
};

/// A guess's pass loop that stalled, as it can be told again (deduce/pass_loop).
struct StalledLoop {
  std::array<CellText, 81> texts{};  ///< cell texts by row, as the loop left them
  int count = 0;
  int actualCells = 0;
  int hiddenSingleTurn = 0;
  int nakedSinglesFound = 0;
  bool lastDrawn = false;  ///< the drawing of its last pass, when one was left out
  int drawnCount = 0;
  int drawnActual = 0;
};

/// The stalled loops of the guesses on one snapshot, by the start that
/// names each (a guess and the counters its loop starts from).
class StalledLoops {
 public:
  /// At most this many: a snapshot's guesses are fewer.
  static constexpr size_t kMost = 96;

  const StalledLoop* find(uint64_t start) const {
    for (size_t slot = slotOf(start);; slot = (slot + 1) % kSlots) {
      if (starts_[slot] == 0) return nullptr;
      if (starts_[slot] == start + 1) return &loops_[records_[slot]];
    }
  }
  /// A record for a start not found; null once kMost are kept.
  StalledLoop* add(uint64_t start) {
    if (count_ >= kMost) return nullptr;
    size_t slot = slotOf(start);
    while (starts_[slot] != 0) slot = (slot + 1) % kSlots;
    starts_[slot] = start + 1;
    records_[slot] = static_cast<uint8_t>(count_);
    // The records of earlier snapshots are written over, not made anew.
    if (count_ == loops_.size()) loops_.emplace_back();
    return &loops_[count_++];
  }
  /// Keeps the records' storage, for the next snapshot's loops.
  void clear() {
    if (count_ == 0) return;
    starts_.fill(0);
    count_ = 0;
  }
  size_t size() const { return count_; }

 private:
  // Open addressing, well under half full: a start + 1 per slot, 0 for none.
  static constexpr size_t kSlots = 256;
  static size_t slotOf(uint64_t start) {
    return static_cast<size_t>((start * 0x9E3779B97F4A7C15u) >> 56) % kSlots;
  }
  std::array<uint64_t, kSlots> starts_{};
  std::array<uint8_t, kSlots> records_{};
  std::vector<StalledLoop> loops_;
  size_t count_ = 0;
};

/// The stalled path: snapshot, pair list and guesses (search/guessing).
struct GuessState {
  bool snapshotTaken = false;
  CellTable savedCells{};  ///< the guessing snapshot
  Grid<CellText> savedCellText{};
  int savedActualCells = 0;
  std::array<PairCell, kCellCount> pairCells{};  ///< the first pairCellCount are the list
  int pairCellCount = 0;
  std::array<CellText, 83> firstStallText{};  ///< cell texts at the first stall, by cell index
  int limit = 0;  ///< kGuessLimit, or kCrusherGuessLimit once the crusher has run
  int comboStep = 0;
  int pickFirst = 0;  ///< places in pairCells drawn for the two guesses
  int pickSecond = 0;
  /// The pass loops of guesses on this snapshot that stalled: the same
  /// guess with the same counters gives the same loop.
  StalledLoops stalledLoops;
};

/// The crusher stage's trials (search/crusher).
struct CrusherState {
  bool entered = false;
  int visitPosition = 0;  ///< read position in the visit order (next entry to read)
  int trialCellIndex = 0;
  int trialDigitPos = 0;
  int trialCellLength = 0;
  bool sweepEndPending = false;
  bool outerCellFixed = false;
  int outerCellIndex = 0;
  int outerCellLength = 0;
  int outerDigitPos = 0;  ///< digit of the outer cell's text in use; 0 while there is none
};

/// The solved puzzle's texts for its screen and report (report/).
struct ResultState {
  std::string countersLine;  ///< of a solved puzzle, for its screen and report
};

struct Puzzle {
  // --- the cycle --------------------------------------------------------
  std::string collectionLine;  ///< the collection field at the batch position, as read
  std::string reportName;      ///< reportFileName(output, report number), before the advance
  std::string versionText;     ///< "version 07-01-2008" within a cycle
  int64_t startTime = 0;       ///< clock reading in centiseconds since midnight

  // --- the board: loaded, then worked on by every stage -------------------
  CellTable cells{};
  Grid<CellText> cellText{};   ///< rebuilt once per pass
  Grid<uint8_t> cellColour{};  ///< one of the cell colours above

  // --- each stage's own state ---------------------------------------------
  ParseState parse;
  LoadState load;
  PassState passes;
  GuessState guess;
  CrusherState crusher;

  // --- what the stages decided, read by the screen, the report and the record
  GuessOutcome guessOutcome;
  CrusherOutcome crusherOutcome;
  ResultState result;
};

}  // namespace sudoku
