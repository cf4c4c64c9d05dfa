/*
 * Sorts puzzles into those that break the rules, have no solution or have several, and words the
 * result as text. Puzzles gather in a block with their line numbers; a full block is solved on
 * several threads, then its verdicts are tallied on the calling thread. The tallies add up from
 * block to block, and the last, partly filled block is judged only when the caller finishes. A
 * puzzle with exactly one solution leaves no trace in the result.
 */
#include "collection/puzzle_verdicts.h"

#include <algorithm>

#include "exact/exact_solver.h"
#include "platform/thread_fan_out.h"

namespace sudoku {

namespace {

enum Verdict : std::uint8_t { kOne, kBreaksRules, kNone, kSeveral };

constexpr size_t kCells = 81;

Verdict judge(std::string_view puzzle) {
  const std::optional<ExactGrid> grid = gridFromText(puzzle);
  if (!grid || breaksRules(*grid)) return kBreaksRules;
  const int solutions = solveExactly(*grid).solutions;
  return solutions == 0 ? kNone : solutions == 1 ? kOne : kSeveral;
}

void noteLine(PuzzlesOfAKind& kind, uint64_t line) {
  // Counting goes on after the list is full; a count above the list's size is what makes
  // described() add ", ...".
  if (kind.firstLines.size() < PuzzlesOfAKind::kShownLines) kind.firstLines.push_back(line);
  ++kind.count;
}

std::string described(const PuzzlesOfAKind& kind, const char* one, const char* many,
                      const char* afterOne, const char* afterMany) {
  if (kind.count == 0) return "";
  std::string text = "  " + std::to_string(kind.count) + " " + (kind.count == 1 ? one : many) +
                     (kind.count == 1 ? ": line " : ": lines ");
  for (size_t k = 0; k < kind.firstLines.size(); ++k) {
    text += (k > 0 ? ", " : "") + std::to_string(kind.firstLines[k]);
  }
  if (kind.count > kind.firstLines.size()) text += ", ...";
  return text + (kind.count == 1 ? afterOne : afterMany) + "\n";
}

}  // namespace

// Each thread takes every n-th stretch of puzzles, so that hard puzzles
// bunched in one part of a file are shared out; a block holds a few
// stretches for each thread.
constexpr size_t kStretch = 1024;
constexpr size_t kStretchesPerThread = 4;

// With 4 threads a block is 4 * 4 * 1024 = 16384 puzzles. blockSize_ is computed from threads_, so
// threads_ must be declared before it in the class.
PuzzleJudge::PuzzleJudge(int threads)
    : threads_(static_cast<size_t>(std::max(threads, 1))),
      blockSize_(threads_ * kStretchesPerThread * kStretch) {}

void PuzzleJudge::add(std::string_view puzzle, uint64_t line) {
  // Anything but 81 characters breaks the rules, as no grid is read from it.
  if (puzzle.size() == kCells) {
    puzzles_.append(puzzle);
  } else {
    // The filler keeps every puzzle 81 characters wide, so that puzzle k starts at k * kCells and
    // still pairs with lines_[k].
    puzzles_.append(kCells, 'x');
  }
  lines_.push_back(line);
  if (lines_.size() == blockSize_) judgeBlock();
}

PuzzleVerdicts PuzzleJudge::finish() {
  judgeBlock();
  return found_;
}

void PuzzleJudge::judgeBlock() {
  const size_t count = lines_.size();
  std::vector<Verdict> verdicts(count);
  const size_t stretches = (count + kStretch - 1) / kStretch;
  // 2500 puzzles make 3 stretches, the last of 452, so 8 threads are cut to 3 workers. An empty
  // block still gets one worker, which finds nothing to do.
  const size_t workers = std::clamp<size_t>(threads_, 1, std::max<size_t>(stretches, 1));
  auto work = [&](size_t first, size_t step) {
    for (size_t stretch = first; stretch < stretches; stretch += step) {
      const size_t end = std::min(count, (stretch + 1) * kStretch);
      for (size_t k = stretch * kStretch; k < end; ++k)
        verdicts[k] = judge(std::string_view(puzzles_).substr(k * kCells, kCells));
    }
  };
  // Workers write separate elements of verdicts, so they need no lock, but all must be done before
  // the loop below reads them.
  runOnThreads(workers, [&](size_t first) { work(first, workers); });

  // Going through the block in the order of add() makes firstLines the earliest lines added,
  // whichever thread ends first.
  for (size_t k = 0; k < count; ++k) {
    switch (verdicts[k]) {
      case kBreaksRules:
        noteLine(found_.breakingRules, lines_[k]);
        break;
      case kNone:
        noteLine(found_.noSolution, lines_[k]);
        break;
      case kSeveral:
        noteLine(found_.severalSolutions, lines_[k]);
        break;
      case kOne:
        break;
    }
  }
  puzzles_.clear();
  lines_.clear();
}

PuzzleVerdicts judgePuzzles(const std::vector<std::string>& puzzles,
                            const std::vector<uint64_t>& lines, int threads) {
  PuzzleJudge judge(threads);
  for (size_t k = 0; k < puzzles.size(); ++k) {
    judge.add(puzzles[k], k < lines.size() ? lines[k] : 0);
  }
  return judge.finish();
}

std::string describeVerdicts(const PuzzleVerdicts& verdicts) {
  return described(verdicts.breakingRules, "puzzle breaks the rules of the grid",
                   "puzzles break the rules of the grid",
                   " (a digit twice in a row, column or box); the batch classes it n",
                   " (a digit twice in a row, column or box); the batch classes them n") +
         described(verdicts.noSolution, "puzzle has no solution", "puzzles have no solution",
                   " (no digit twice, but no way to fill the grid); the batch classes it n",
                   " (no digit twice, but no way to fill the grid); the batch classes them n") +
         described(verdicts.severalSolutions, "puzzle has more than one solution",
                   "puzzles have more than one solution",
                   "; the batch gives one of them, or classes it n",
                   "; the batch gives one of them, or classes such a puzzle n");
}

}  // namespace sudoku
