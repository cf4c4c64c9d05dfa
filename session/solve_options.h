// Ways of solving that leave the same files, the drawings and every counter:
// each fast way has a plain one beside it, so tests can hold the two to each
// other. A session carries them, and the batch runs on the defaults, the
// fast ways.
#pragma once

namespace sudoku {

/// How the pass loop runs its passes.
struct PassOptions {
  /// AVX2 lanes where this build and the processor have them; off, the SSE2 lanes.
  bool wideLanes = true;
  /// Passes that can only repeat the one before are counted without being run.
  bool skipRepeatedPasses = true;
  /// A stalled loop whose cells the caller replaces leaves them unstored.
  bool leaveReplacedCells = true;
  /// A guess's loop that stalled from a start seen before is told again, not run.
  bool retellStalledLoops = true;
};

struct SolveOptions {
  PassOptions passes;
  /// The rows of a trial grid are loaded as they are, not read as text.
  bool takeTrialRowsDirectly = true;
};

}  // namespace sudoku
