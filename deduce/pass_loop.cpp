#include "deduce/pass_loop.h"

#if defined(__GNUC__)
// The AVX2 lane steps pass 256-bit rows only between functions inlined into
// the AVX2 steps below, never through a call (lanes_avx2.h).
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include <bit>
#include <cstring>

#include "deduce/candidates.h"
#include "deduce/hidden_singles.h"
#include "deduce/lane_steps.h"
#include "deduce/lanes_avx2.h"
#include "deduce/naked_pairs.h"
#include "deduce/pair_lanes.h"
#include "deduce/pass_kernels.h"

namespace sudoku {

void refreshCellTexts(Puzzle& puzzle) {
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) puzzle.cellText[r][c] = textOfCell(puzzle.cells[r][c]);
  }
}

bool isConsistent(const Puzzle& puzzle) {
  // Each unit must hold nine texts of one digit each, all nine digits
  // together (a text of two or more digits, or an empty one, fails its
  // units): every cell a single digit, and each row, column and box all nine.
  unsigned notSingle = 0;
  unsigned rows = kAllDigits, columns[9] = {}, boxes[9] = {};
  for (int r = 1; r <= 9; ++r) {
    unsigned row = 0;
    for (int c = 1; c <= 9; ++c) {
      const unsigned text = puzzle.cellText[r][c] & kAllDigits;
      notSingle |= static_cast<unsigned>(text == 0) | (text & (text - 1));
      row |= text;
      columns[c - 1] |= text;
      boxes[3 * ((r - 1) / 3) + (c - 1) / 3] |= text;
    }
    rows &= row;
  }
  unsigned all = rows;
  for (int k = 0; k < 9; ++k) all &= columns[k] & boxes[k];
  return notSingle == 0 && all == kAllDigits;
}

namespace {

struct SweepCounts {
  int filled = 0;
  int singles = 0;
  bool placedHidden = false;
  /// Placing none, whether the other two unit kinds hold a hidden single in
  /// the same flags (false when a digit was placed).
  bool othersHold = false;
};

/// A pass up to its naked singles on a flat working copy: marking, hidden
/// singles, pair marks, texts and naked singles, written back in one sweep.
/// Each cell's text is taken before its own single is placed, and the
/// single test reads only the cell's own flags, so the texts are those the
/// pass screen shows. Returns the filled cells before the singles and the
/// singles placed.
SweepCounts fusedSteps(Puzzle& puzzle) {
  kernels::Flat flat;
  kernels::markInto(puzzle.cells, flat);
  puzzle.passes.hiddenSingleTurn = kernels::nextTurn(puzzle.passes.hiddenSingleTurn);
  uint8_t before[81];
  std::memcpy(before, flat.value, sizeof before);
  kernels::hiddenSinglesOn(flat, puzzle.passes.hiddenSingleTurn);
  const bool placedHidden = std::memcmp(before, flat.value, sizeof before) != 0;
  bool othersHold = false;
  for (int step = 1; step <= 2 && !placedHidden && !othersHold; ++step) {
    kernels::Flat tried = flat;
    kernels::hiddenSinglesOn(tried, (puzzle.passes.hiddenSingleTurn + step - 1) % 3 + 1);
    othersHold = std::memcmp(tried.value, flat.value, sizeof flat.value) != 0;
  }

  int filled = 0, singles = 0;
#pragma GCC unroll 9
  for (int r = 0; r < 9; ++r) {
#pragma GCC unroll 9
    for (int c = 0; c < 9; ++c) {
      Cell& cell = puzzle.cells[r + 1][c + 1];
      const unsigned flags = flat.cand[9 * r + c] & ~(cell.pairMarks & kAllDigits);
      const uint8_t value = flat.value[9 * r + c];
      cell.candidates = static_cast<DigitSet>(flags);
      puzzle.cellText[r + 1][c + 1] =
          value != 0 ? static_cast<CellText>(1u << value) : static_cast<CellText>(flags);
      filled += value != 0;
      singles += kernels::hasOneFlag(flags);
      cell.value = kernels::nakedSingleValue(flags, value);
    }
  }
  return {filled, singles, placedHidden, othersHold};
}

/// The scalar steps, on the cells themselves.
struct CellSteps {
  SweepCounts sweep(Puzzle& puzzle, bool) { return fusedSteps(puzzle); }
  bool othersHold(const Puzzle&, const SweepCounts& counts) { return counts.othersHold; }
  bool pairs(Puzzle& puzzle) { return findNakedPairs(puzzle); }
  void finish(Puzzle&) {}
};

#if defined(SUDOKU_SSE2_LANES)
/// The vector steps, on lanes held from pass to pass: the cells get their
/// values, flags and marks back when the passes are done.
template <class L>
struct LaneSteps {
  lanes::Rows<L> rows;
  /// The two-digit texts at the last naked pairs: a row whose two-digit
  /// texts are the same gave its marks then, and the marks only add up, so
  /// it gives none now.
  lanes::SeenTexts<L> seen;
  [[gnu::always_inline]] bool load(const CellTable& cells) { return L::loadRows(cells, rows); }
  [[gnu::always_inline]] SweepCounts sweep(Puzzle& puzzle, bool textsWanted) {
    lanes::Counts counts;
    lanes::sweep(puzzle, rows, counts, textsWanted);
    return {counts.filled, counts.singles, counts.placedHidden, false};
  }
  [[gnu::always_inline]] bool othersHold(const Puzzle& puzzle, const SweepCounts&) {
    return lanes::othersHold(puzzle, rows);
  }
  [[gnu::always_inline]] bool pairs(Puzzle& puzzle) {
    if (lanes::samePairTexts(seen, rows.t)) return false;
    lanes::Line marks[9];
    lanes::RowScan scan;
    // The texts stand as the sweep wrote them: the pass screen drawn since
    // may change only the highlight colours.
    lanes::scanRows(puzzle.cellText, rows.t, marks, &seen, scan);
    return lanes::marksOfColumnsAndBoxes(puzzle.cellText, marks, scan) &&
           lanes::addPairMarks(rows, marks);
  }
  [[gnu::always_inline]] void finish(Puzzle& puzzle) { L::storeRows(rows, puzzle.cells); }
};
using NarrowSteps = LaneSteps<lanes::Sse2>;
#endif

#if defined(SUDOKU_AVX2_LANES)
/// The same steps built for AVX2: the lane steps are inlined here, so they
/// become AVX2 code.
struct WideSteps : LaneSteps<lanes::Avx2> {
  using Base = LaneSteps<lanes::Avx2>;
  [[gnu::target("avx2")]] bool load(const CellTable& cells) {
    return lanes::Avx2::loadRows(cells, rows);
  }
  [[gnu::target("avx2")]] SweepCounts sweep(Puzzle& puzzle, bool textsWanted) {
    return Base::sweep(puzzle, textsWanted);
  }
  [[gnu::target("avx2")]] bool othersHold(const Puzzle& puzzle, const SweepCounts& counts) {
    return Base::othersHold(puzzle, counts);
  }
  [[gnu::target("avx2")]] bool pairs(Puzzle& puzzle) { return Base::pairs(puzzle); }
  [[gnu::target("avx2")]] void finish(Puzzle& puzzle) {
    lanes::Avx2::storeRows(rows, puzzle.cells);
  }
};
#endif

}  // namespace

void PassDisplay::drawLastPass(Puzzle& puzzle, int passCount, int actualCells) {
  const PassState now = puzzle.passes;
  puzzle.passes.count = passCount;
  puzzle.passes.actualCells = actualCells;
  drawPass(puzzle);
  puzzle.passes = now;
}

namespace {

/// The drawings of one loop's passes. Where the display shows no picture
/// while the passes run, only the first pass and the last one are drawn.
class PassDrawings {
 public:
  explicit PassDrawings(PassDisplay* display)
      : display_(display), every_(display == nullptr || display->showsEveryPass()) {}
  void pass(Puzzle& puzzle) {
    if (display_ == nullptr) return;
    if (every_ || !drawn_) {
      display_->drawPass(puzzle);
      drawn_ = true;
      return;
    }
    note(puzzle);
  }
  void repeatedPass(Puzzle& puzzle) {
    if (display_ == nullptr) return;
    if (every_) return display_->drawRepeatedPass(puzzle);
    note(puzzle);
  }
  /// Draws the last pass left out, before the display hears that the passes end.
  void end(Puzzle& puzzle) {
    if (left_) display_->drawLastPass(puzzle, passCount_, actualCells_);
    drewLast_ = left_;
    left_ = false;
  }
  /// Whether the next pass is drawn, so that its texts are read even when
  /// it restarts.
  bool drawsNext() const { return display_ != nullptr && (every_ || !drawn_); }
  /// Whether all passes were drawn (then a loop cannot be told again).
  bool every() const { return every_; }
  /// Whether the display gets a drawing of every pass.
  bool drawsEachPass() const { return display_ != nullptr && every_; }
  /// Whether end() drew a last pass, and with which counters.
  void lastPass(bool& drawn, int& passCount, int& actualCells) const {
    drawn = drewLast_;
    passCount = passCount_;
    actualCells = actualCells_;
  }

 private:
  void note(const Puzzle& puzzle) {
    left_ = true;
    passCount_ = puzzle.passes.count;
    actualCells_ = puzzle.passes.actualCells;
  }
  PassDisplay* display_;
  bool every_;
  bool drawn_ = false;
  bool left_ = false;
  bool drewLast_ = false;
  int passCount_ = 0;
  int actualCells_ = 0;
};

/// One pass. `repeats`: it placed no value and set no new pair mark, and no
/// unit kind holds a hidden single in its flags, so that every later pass
/// marks the same flags and repeats it, but for the unit kind it examines.
/// `lastPass`: no pass follows, so the texts stand whatever the pass does.
template <typename Steps>
PassEnd passWith(Steps& steps, Puzzle& puzzle, PassDrawings& drawings, bool& repeats,
                 bool lastPass = false) {
  const SweepCounts counts = steps.sweep(puzzle, lastPass || drawings.drawsNext());
  // The screen shows the texts as they stood before the naked singles were
  // placed, and the counters of the previous pass: the sweep leaves both so.
  drawings.pass(puzzle);
  puzzle.passes.nakedSinglesFound = counts.singles;
  repeats = false;
  if (counts.singles != 0) return PassEnd::Restarted;
  const bool marked = steps.pairs(puzzle);
  repeats = !marked && !counts.placedHidden && !steps.othersHold(puzzle, counts);

  puzzle.passes.count += 1;
  puzzle.passes.actualCells = counts.filled;  // the sweep placed nothing since its count
  return PassEnd::Counted;
}

/// The passes left up to the limit, each as it would end: the turn advanced,
/// the same picture with the counters of its pass, nothing placed.
void countRepeatedPasses(Puzzle& puzzle, PassDrawings& drawings) {
  PassState& passes = puzzle.passes;
  if (!drawings.drawsEachPass() && passes.count < passes.limit) {
    // Only the last one can be drawn: the turns advanced at once.
    passes.hiddenSingleTurn = (passes.hiddenSingleTurn - 1 + passes.limit - passes.count) % 3 + 1;
    passes.count = passes.limit - 1;
    drawings.repeatedPass(puzzle);
    passes.count = passes.limit;
    return;
  }
  while (puzzle.passes.count < puzzle.passes.limit) {
    puzzle.passes.hiddenSingleTurn = kernels::nextTurn(puzzle.passes.hiddenSingleTurn);
    drawings.repeatedPass(puzzle);
    puzzle.passes.count += 1;
  }
}

/// Tells the display that the passes are over, also when a drawing throws.
class PassesEnd {
 public:
  PassesEnd(const Puzzle& puzzle, PassDisplay* display) : puzzle_(puzzle), display_(display) {}
  ~PassesEnd() {
    if (display_ != nullptr) display_->endPasses(puzzle_);
  }
  PassesEnd(const PassesEnd&) = delete;
  PassesEnd& operator=(const PassesEnd&) = delete;

 private:
  const Puzzle& puzzle_;
  PassDisplay* display_;
};

template <typename Steps>
PassOutcome loopWith(Steps& steps, Puzzle& puzzle, PassDisplay* display, PassDrawings& drawings,
                     StalledCells stalled, const PassOptions& options) {
  const PassesEnd passesEnd(puzzle, display);
  const bool skip = options.skipRepeatedPasses;
  for (;;) {
    bool repeats = false;
    if (passWith(steps, puzzle, drawings, repeats) == PassEnd::Restarted) continue;
    if (puzzle.passes.actualCells != 81 && puzzle.passes.count < puzzle.passes.limit) {
      if (!repeats || !skip) continue;
      countRepeatedPasses(puzzle, drawings);
    }
    break;
  }
  drawings.end(puzzle);
  // The consistency check reads the texts alone, so the cells can wait.
  if (puzzle.passes.actualCells == 81 && isConsistent(puzzle)) {
    steps.finish(puzzle);
    return PassOutcome::Solved;
  }
  // Cells the caller puts a snapshot over need not be stored.
  if (stalled == StalledCells::Read || !options.leaveReplacedCells) {
    steps.finish(puzzle);
  }
  return PassOutcome::Stalled;
}

}  // namespace

PassEnd runPass(Puzzle& puzzle, PassDisplay* display) {
  const PassesEnd passesEnd(puzzle, display);
  PassDrawings drawings(display);
  bool repeats = false;
#if defined(SUDOKU_SSE2_LANES)
  NarrowSteps lanes;
  if (lanes.load(puzzle.cells)) {
    const PassEnd end = passWith(lanes, puzzle, drawings, repeats, true);
    lanes.finish(puzzle);
    return end;
  }
#endif
  CellSteps cells;
  return passWith(cells, puzzle, drawings, repeats);
}

namespace {

PassOutcome loopOnCells(Puzzle& puzzle, PassDisplay* display, PassDrawings& drawings,
                        const PassOptions& options) {
  CellSteps cells;
  return loopWith(cells, puzzle, display, drawings, StalledCells::Read, options);
}

#if defined(SUDOKU_AVX2_LANES)
/// The loop on the AVX2 lanes, built for AVX2 with every call it makes that
/// can be inlined (flatten), so that its steps, built for AVX2 too, are not
/// calls made pass after pass. `loaded` is false, and nothing run, for a
/// grid the lanes leave to the cells.
[[gnu::target("avx2"), gnu::flatten]] PassOutcome wideLoop(Puzzle& puzzle, PassDisplay* display,
                                                           PassDrawings& drawings,
                                                           StalledCells stalled,
                                                           const PassOptions& options,
                                                           bool& loaded) {
  WideSteps steps;
  loaded = steps.load(puzzle.cells);
  if (!loaded) return PassOutcome::Stalled;
  return loopWith(steps, puzzle, display, drawings, stalled, options);
}
#endif

PassOutcome loop(Puzzle& puzzle, PassDisplay* display, PassDrawings& drawings, StalledCells stalled,
                 const PassOptions& options) {
#if defined(SUDOKU_SSE2_LANES)
  // Grids with a value above 9 or a cell without box bounds are left to the
  // scalar steps, so every quirk of those stays theirs.
#if defined(SUDOKU_AVX2_LANES)
  if (options.wideLanes && lanes::avx2Available()) {
    bool loaded = false;
    const PassOutcome outcome = wideLoop(puzzle, display, drawings, stalled, options, loaded);
    return loaded ? outcome : loopOnCells(puzzle, display, drawings, options);
  }
#endif
  NarrowSteps lanes;
  if (lanes.load(puzzle.cells)) {
    return loopWith(lanes, puzzle, display, drawings, stalled, options);
  }
#endif
  return loopOnCells(puzzle, display, drawings, options);
}

/// The loop that `loop` records, told again: the texts and counters it
/// left, and the drawings a display that shows no pass between gets.
void retell(const StalledLoop& loop, Puzzle& puzzle, PassDisplay* display) {
  const PassesEnd passesEnd(puzzle, display);
  // The loop may have started from other filled cells: a pass drawn before
  // its first counted pass shows this start's.
  const int startCount = puzzle.passes.count, startActual = puzzle.passes.actualCells;
  for (int r = 1; r <= 9; ++r) {
    std::memcpy(&puzzle.cellText[r][1], &loop.texts[static_cast<size_t>(9 * (r - 1))],
                9 * sizeof(CellText));
  }
  // The first pass is drawn with the counters the loop starts from and the
  // turn of that pass.
  puzzle.passes.hiddenSingleTurn = kernels::nextTurn(puzzle.passes.hiddenSingleTurn);
  if (display != nullptr) display->drawPass(puzzle);
  puzzle.passes.count = loop.count;
  puzzle.passes.actualCells = loop.actualCells;
  puzzle.passes.hiddenSingleTurn = loop.hiddenSingleTurn;
  puzzle.passes.nakedSinglesFound = loop.nakedSinglesFound;
  if (display != nullptr && loop.lastDrawn) {
    display->drawLastPass(puzzle, loop.drawnCount,
                          loop.drawnCount == startCount ? startActual : loop.drawnActual);
  }
}

}  // namespace

PassOutcome runPassLoop(Puzzle& puzzle, PassDisplay* display, StalledCells stalled,
                        const PassOptions& options) {
  PassDrawings drawings(display);
  return loop(puzzle, display, drawings, stalled, options);
}

PassOutcome runRememberedPassLoop(Puzzle& puzzle, PassDisplay* display, StalledLoops& loops,
                                  uint64_t start, const PassOptions& options) {
  PassDrawings drawings(display);
  const bool remember = !drawings.every() && options.retellStalledLoops;
  if (remember) {
    if (const StalledLoop* told = loops.find(start)) {
      retell(*told, puzzle, display);
      return PassOutcome::Stalled;
    }
  }
  const PassOutcome outcome = loop(puzzle, display, drawings, StalledCells::Replaced, options);
  if (!remember || outcome != PassOutcome::Stalled) return outcome;
  StalledLoop* kept = loops.add(start);
  if (kept == nullptr) return outcome;
  StalledLoop& told = *kept;
  for (int r = 1; r <= 9; ++r) {
    std::memcpy(&told.texts[static_cast<size_t>(9 * (r - 1))], &puzzle.cellText[r][1],
                9 * sizeof(CellText));
  }
  told.count = puzzle.passes.count;
  told.actualCells = puzzle.passes.actualCells;
  told.hiddenSingleTurn = puzzle.passes.hiddenSingleTurn;
  told.nakedSinglesFound = puzzle.passes.nakedSinglesFound;
  drawings.lastPass(told.lastDrawn, told.drawnCount, told.drawnActual);
  return outcome;
}

bool wideLanesAvailable() {
#if defined(SUDOKU_AVX2_LANES)
  return lanes::avx2Available();
#else
  return false;
#endif
}

PassOutcome runPassLoopOnCells(Puzzle& puzzle, PassDisplay* display, const PassOptions& options) {
  PassDrawings drawings(display);
  return loopOnCells(puzzle, display, drawings, options);
}

}  // namespace sudoku
