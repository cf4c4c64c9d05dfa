// The pass loop: the logical techniques applied pass after pass until the
// grid is full or the pass limit is reached.
//
// One pass: candidate marking, hidden singles, pair marks, cell texts and
// naked singles in one fused sweep (vector code where the grid allows it),
// then the pass screen of the texts before the singles, and either a restart
// (singles were placed, uncounted) or naked pairs and the count of the pass.
// candidates.h and hidden_singles.h apply single rules of the same kernels.
#pragma once

#include <cstdint>

#include "board/puzzle.h"
#include "session/solve_options.h"

namespace sudoku {

/// Draws the screen of a pass from the texts and counters; may change the
/// highlight colours, nothing else. While the passes run, the cell table
/// itself need not be up to date: the loop may hold it elsewhere.
class PassDisplay {
 public:
  virtual ~PassDisplay() = default;
  virtual void drawPass(Puzzle& puzzle) = 0;
  /// A pass that repeats the one drawn last: the same texts and highlights,
  /// only its counters differ.
  virtual void drawRepeatedPass(Puzzle& puzzle) { drawPass(puzzle); }
  /// The passes are over: from now on the texts and colours of `puzzle` may
  /// change. Until this call they stand as the last pass drew them, and
  /// from pass to pass only the texts, the count of passes and of filled
  /// cells change, so a display may read them then instead of copying them
  /// at every pass.
  virtual void endPasses(const Puzzle& puzzle) { (void)puzzle; }
  /// Whether the picture of each pass may be shown while the passes run.
  /// When not, a pass loop draws its first pass, leaves out the ones after it
  /// and draws its last one with drawLastPass: nobody sees the pictures in
  /// between, and the last drawing leaves the display as all of them would.
  /// Such a display takes the texts as they stand when the passes end.
  virtual bool showsEveryPass() { return true; }
  /// The last pass of a loop that left out the drawings before it, drawn
  /// with the count of passes and of filled cells it had when it was drawn.
  virtual void drawLastPass(Puzzle& puzzle, int passCount, int actualCells);
};

enum class PassOutcome { Solved, Stalled };

/// What the caller does with the cells when the loop stalls: reads them, or
/// puts a snapshot over all of them at once (then a stalled loop may leave
/// the cells as they were at its start, or as the passes left them; its
/// texts and counters are its own either way).
enum class StalledCells { Read, Replaced };

/// How one pass ended: restarted by naked singles (uncounted) or counted.
enum class PassEnd { Restarted, Counted };

/// One whole pass: the techniques, then the count of the pass and of
/// the filled cells. Takes no decision. `display` may be null.
PassEnd runPass(Puzzle& puzzle, PassDisplay* display);

/// Runs passes on `puzzle` until it is solved or stalls. `display` may be null
/// (no drawing). Once a counted pass changed nothing and no hidden single of
/// any unit kind is left, the passes up to the limit can only repeat it: they
/// are counted and drawn without being run, to the same end.
PassOutcome runPassLoop(Puzzle& puzzle, PassDisplay* display,
                        StalledCells stalled = StalledCells::Read, const PassOptions& options = {});

/// runPassLoop with StalledCells::Replaced for a loop whose start `start`
/// names among `loops`, the loops of the same snapshot that stalled (a guess:
/// the cells it sets and the counters the loop depends on). Where the
/// display does not show every pass, a loop that stalled from the same start
/// before is told again from `loops`, without running: the same texts,
/// counters and drawings, the cells left as they are. A new loop that stalls
/// is added to `loops`. Options that do not retell stalled loops run every one.
PassOutcome runRememberedPassLoop(Puzzle& puzzle, PassDisplay* display, StalledLoops& loops,
                                  uint64_t start, const PassOptions& options = {});

/// runPassLoop on the cells themselves, without vectors: the same passes,
/// drawings and end. The path of the grids the vector steps leave alone (a
/// value above 9, a cell without box bounds) and of a build without SSE2, and
/// the plain form that a test holds the vector path to.
/// Only the options on repeated passes apply here.
PassOutcome runPassLoopOnCells(Puzzle& puzzle, PassDisplay* display,
                               const PassOptions& options = {});

/// Whether this build and processor have the AVX2 lanes that
/// PassOptions::wideLanes asks for (without them the SSE2 lanes run).
bool wideLanesAvailable();

/// Rebuilds cellText for all 81 cells from the values and candidate flags.
void refreshCellTexts(Puzzle& puzzle);

/// True when every row, column and box of the (full) grid holds each digit once.
bool isConsistent(const Puzzle& puzzle);

}  // namespace sudoku
