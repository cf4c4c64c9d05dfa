// Classification: what became of a puzzle, decided once where its solve ends.
// The class code of its record and the remark on its SOLVED lines both come
// from it, so that no reader works the class out again from a text.
#pragma once

#include <cstdint>
#include <string_view>

#include "board/puzzle.h"
#include "report/class_codes.h"

namespace sudoku {

/// The classes, in the order of kClassCodes.
enum class PuzzleClass : uint8_t { Simple, Guessing, Difficult, Crusher, Known, NotSolved };

struct Classification {
  PuzzleClass puzzleClass = PuzzleClass::NotSolved;
  /// The remark behind the time on the screen's SOLVED line; "" for a puzzle
  /// not solved.
  std::string_view statusText;

  /// " s" ... " n", as the record ends.
  std::string_view code() const { return kClassCodes[static_cast<size_t>(puzzleClass)]; }
  /// The remark behind the time in the solution report: a built-in puzzle's
  /// own, else statusText.
  std::string_view reportStatusText() const;

  bool operator==(const Classification&) const = default;
};

/// A solved puzzle, from what guessing and the crusher did to it and whether
/// it is one of the built-in puzzles.
Classification classifySolved(const GuessOutcome& guessing, const CrusherOutcome& crusher,
                              bool builtIn);

/// A puzzle that is not solved: " n", or " k+" for a built-in puzzle, whose
/// record carries the solution from the table.
Classification classifyNotSolved(bool builtIn);

}  // namespace sudoku
