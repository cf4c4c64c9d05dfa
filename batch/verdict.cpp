#include "batch/verdict.h"

#include "exact/exact_solver.h"
#include "report/class_codes.h"

namespace sudoku {

namespace {
constexpr size_t kCells = 81;
constexpr int kSimple = classCodeIndex(kSimpleCode);
constexpr int kNotSolved = classCodeIndex(kNotSolvedCode);
}  // namespace

std::optional<RecordPuzzle> recordPuzzle(std::string_view firstLine) {
  if (firstLine.size() <= kCells) return std::nullopt;
  RecordPuzzle puzzle;
  puzzle.classIndex = classCodeIndex(firstLine.substr(kCells));
  if (puzzle.classIndex < 0) return std::nullopt;
  for (size_t k = 0; k < kCells; ++k) {
    const char c = firstLine[k];
    if (c < '0' || c > '9') return std::nullopt;
    puzzle.grid[k] = static_cast<uint8_t>(c - '0');
  }
  return puzzle;
}

bool needsSearch(const RecordPuzzle& puzzle) { return puzzle.classIndex != kSimple; }

Verdict verdictOn(const RecordPuzzle& puzzle) {
  if (!needsSearch(puzzle)) return Verdict::One;
  switch (solveExactly(puzzle.grid).solutions) {
    case 0:
      return Verdict::NoSolution;
    case 1:
      return Verdict::One;
    default:
      return Verdict::Several;
  }
}

Verdict recordVerdict(std::string_view firstLine) {
  std::optional<RecordPuzzle> puzzle = recordPuzzle(firstLine);
  return puzzle ? verdictOn(*puzzle) : Verdict::Unknown;
}

std::optional<Listed> listedAs(Verdict verdict, int classIndex) {
  switch (verdict) {
    case Verdict::NoSolution:
      return Listed::NoSolution;
    case Verdict::Several:
      return Listed::Several;
    case Verdict::One:
      if (classIndex == kNotSolved) return Listed::LeftWithOne;
      return std::nullopt;
    case Verdict::Unknown:
      break;
  }
  return std::nullopt;
}

}  // namespace sudoku
