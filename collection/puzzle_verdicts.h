// What the exact solver says of the puzzles a new batch imports, before the
// batch runs: which break the rules of the grid (a digit twice in a row,
// column or box), which have no solution though no digit repeats, which have
// more than one. The batch still takes every one of them; the user learns at
// once what its classes will not tell apart.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sudoku {

/// Puzzles of one kind: how many, and the lines of the first few.
struct PuzzlesOfAKind {
  uint64_t count = 0;
  std::vector<uint64_t> firstLines;
  static constexpr size_t kShownLines = 10;
};

struct PuzzleVerdicts {
  PuzzlesOfAKind breakingRules;
  PuzzlesOfAKind noSolution;  ///< without a digit twice in a unit
  PuzzlesOfAKind severalSolutions;
};

/// Judges puzzles given one at a time, as a file is read, in blocks of a
/// bounded size, each with the exact solver on up to `threads` threads.
class PuzzleJudge {
 public:
  explicit PuzzleJudge(int threads);
  /// `puzzle`: 81 digits; `line`: its line in its file.
  void add(std::string_view puzzle, uint64_t line);
  /// The verdicts on every puzzle added.
  PuzzleVerdicts finish();

 private:
  void judgeBlock();

  size_t threads_;
  size_t blockSize_;
  std::string puzzles_;  // the block's puzzles, 81 digits each
  std::vector<uint64_t> lines_;
  PuzzleVerdicts found_;
};

/// Judges `puzzles` (81 digits each; `lines` gives the line of each in its
/// file) with the exact solver on up to `threads` threads.
PuzzleVerdicts judgePuzzles(const std::vector<std::string>& puzzles,
                            const std::vector<uint64_t>& lines, int threads);

/// The lines that tell `verdicts` to the user, each starting with two
/// blanks and ending with a line end; "" when every puzzle has one solution.
std::string describeVerdicts(const PuzzleVerdicts& verdicts);

}  // namespace sudoku
