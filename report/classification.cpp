#include "report/classification.h"

namespace sudoku {

std::string_view Classification::reportStatusText() const {
  return puzzleClass == PuzzleClass::Known ? "   SUPER CRUSH REQUIRED" : statusText;
}

Classification classifySolved(const GuessOutcome& guessing, const CrusherOutcome& crusher,
                              bool builtIn) {
  // Guesses made move the remark two places to the right of the one for
  // guessing turned on without a guess.
  std::string_view status = guessing.count > 0 ? "     GAMBLING WAS REQUIRED"
                            : guessing.entered ? "   GAMBLING WAS REQUIRED"
                                               : "   WITHOUT GAMBLING";
  if (crusher.outerCell) status = "   USING SUDOKU CRUSHER";

  // A later rule that holds overrules the earlier ones.
  PuzzleClass puzzleClass = PuzzleClass::Guessing;
  if (crusher.setCell) puzzleClass = PuzzleClass::Difficult;
  if (!guessing.entered && guessing.count == 0 && !crusher.outerCell) {
    puzzleClass = PuzzleClass::Simple;
  }
  if (crusher.outerCell) puzzleClass = PuzzleClass::Crusher;
  if (builtIn) puzzleClass = PuzzleClass::Known;
  return {puzzleClass, status};
}

Classification classifyNotSolved(bool builtIn) {
  return {builtIn ? PuzzleClass::Known : PuzzleClass::NotSolved, ""};
}

}  // namespace sudoku
