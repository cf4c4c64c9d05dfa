/*
 * Turns the text of a record into a verdict on its puzzle, and the verdict into the list the
 * puzzle goes on. The text is checked before the exact solver is called, so malformed input ends
 * as Unknown without a search. No state is kept between calls.
 */
#include "batch/verdict.h"

#include "exact/exact_solver.h"
#include "report/class_codes.h"
#include "text/byte_scan.h"

namespace sudoku {

namespace {
constexpr size_t kCells = 81;
constexpr int kSimple = classCodeIndex(kSimpleCode);
constexpr int kNotSolved = classCodeIndex(kNotSolvedCode);
}  // namespace

std::optional<RecordPuzzle> recordPuzzle(std::string_view puzzle, int classIndex) {
  if (puzzle.size() != kCells || classIndex < 0) return std::nullopt;
  RecordPuzzle record;
  record.classIndex = classIndex;
  for (size_t k = 0; k < kCells; ++k) {
    const char c = puzzle[k];
    // Bounds the subtraction below: '7' becomes 7, and a '.' for an empty cell turns the whole
    // puzzle down.
    if (c < '0' || c > '9') return std::nullopt;
    record.grid[k] = static_cast<uint8_t>(c - '0');
  }
  return record;
}

bool needsSearch(const RecordPuzzle& puzzle) { return puzzle.classIndex != kSimple; }

Verdict verdictOn(const RecordPuzzle& puzzle) {
  if (!needsSearch(puzzle)) return Verdict::One;
  switch (solveExactly(puzzle.grid).solutions) {
    case 0:
      return Verdict::NoSolution;
    case 1:
      return Verdict::One;
    // Two solutions or more are treated alike, so the exact count does not matter here.
    default:
      return Verdict::Several;
  }
}

Verdict recordVerdict(std::string_view firstLine) {
  // Exactly 81 characters leave no class code, so they are refused too.
  if (firstLine.size() <= kCells) return Verdict::Unknown;
  const std::string_view cells = firstLine.substr(0, kCells);
  const int classIndex = classCodeIndex(firstLine.substr(kCells));
  // Most records: a puzzle that takes no search needs no grid either, only
  // the look that it is one.
  if (classIndex == kSimple) return allDigits(cells) ? Verdict::One : Verdict::Unknown;
  // An unlisted class code arrives here as -1, which recordPuzzle rejects.
  std::optional<RecordPuzzle> puzzle = recordPuzzle(cells, classIndex);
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
      // Solved, with one solution: on no list.
      return std::nullopt;
    case Verdict::Unknown:
      break;
  }
  return std::nullopt;
}

}  // namespace sudoku
