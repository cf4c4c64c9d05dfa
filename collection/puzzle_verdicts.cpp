#include "collection/puzzle_verdicts.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "exact/exact_solver.h"
#include "platform/worker_thread.h"

namespace sudoku {

namespace {

enum Verdict : std::uint8_t { kOne, kBreaksRules, kNone, kSeveral };

Verdict judge(const std::string& puzzle) {
  const std::optional<ExactGrid> grid = gridFromText(puzzle);
  if (!grid || breaksRules(*grid)) return kBreaksRules;
  const int solutions = solveExactly(*grid).solutions;
  return solutions == 0 ? kNone : solutions == 1 ? kOne : kSeveral;
}

void count(PuzzlesOfAKind& kind, uint64_t line) {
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

PuzzleVerdicts judgePuzzles(const std::vector<std::string>& puzzles,
                            const std::vector<uint64_t>& lines, int threads) {
  std::vector<Verdict> verdicts(puzzles.size());
  // Each thread takes every n-th stretch of puzzles, so that hard puzzles
  // bunched in one part of a file are shared out.
  constexpr size_t kStretch = 1024;
  const size_t stretches = (puzzles.size() + kStretch - 1) / kStretch;
  const size_t workers =
      std::clamp<size_t>(static_cast<size_t>(threads), 1, std::max<size_t>(stretches, 1));
  auto work = [&](size_t first, size_t step) {
    for (size_t stretch = first; stretch < stretches; stretch += step) {
      const size_t end = std::min(puzzles.size(), (stretch + 1) * kStretch);
      for (size_t k = stretch * kStretch; k < end; ++k) verdicts[k] = judge(puzzles[k]);
    }
  };
  std::vector<std::thread> started;
  try {
    for (size_t k = 1; k < workers; ++k)
      started.push_back(startWorkerThread([&, k] { work(k, workers); }));
  } catch (const std::system_error&) {
    // No more threads to be had: the stretches of the missing ones are done here.
    for (size_t k = started.size() + 1; k < workers; ++k) work(k, workers);
  }
  work(0, workers);
  for (std::thread& thread : started) thread.join();

  PuzzleVerdicts found;
  for (size_t k = 0; k < puzzles.size(); ++k) {
    const uint64_t line = k < lines.size() ? lines[k] : 0;
    switch (verdicts[k]) {
      case kBreaksRules:
        count(found.breakingRules, line);
        break;
      case kNone:
        count(found.noSolution, line);
        break;
      case kSeveral:
        count(found.severalSolutions, line);
        break;
      case kOne:
        break;
    }
  }
  return found;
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
