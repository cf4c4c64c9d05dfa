// The verdict on a puzzle of the batch: whether its grid has no solution,
// exactly one or more than one, as the exact solver counts them.
//
// It follows from the puzzle's record alone (its 81 characters and its class
// code), so a puzzle solved ahead, one solved on the batch thread and a
// record of an earlier run read back from the result file get the same
// verdict whatever the number of jobs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace sudoku {

enum class Verdict : uint8_t {
  Unknown,     ///< the record holds no puzzle of 81 digits
  NoSolution,  ///< a digit twice in a unit, or no way to fill the grid
  One,
  Several,  ///< two or more
};

/// The puzzle of a record: its 81 cells (0 for an empty one) and its class,
/// the place of its code in kClassCodes.
struct RecordPuzzle {
  std::array<uint8_t, 81> grid{};
  int classIndex = 0;
};

/// The puzzle of a record whose first line holds `puzzle` and then the
/// class code at `classIndex` in kClassCodes (-1 for another); none unless
/// they are 81 digits and a class code.
std::optional<RecordPuzzle> recordPuzzle(std::string_view puzzle, int classIndex);

/// Whether the verdict on `puzzle` takes a search. One of class s was filled
/// by deductions alone, each of which follows from the rules, so it has
/// exactly one solution and is not searched.
bool needsSearch(const RecordPuzzle& puzzle);

/// The verdict on a record's puzzle.
Verdict verdictOn(const RecordPuzzle& puzzle);

/// The verdict on the record whose first line (without its line end) is
/// `firstLine`: 81 digits and the class code; Unknown when it holds no
/// puzzle.
Verdict recordVerdict(std::string_view firstLine);

/// The kinds of puzzle that the account lists: none or several solutions
/// (whatever the class), and class n with exactly one.
enum class Listed : uint8_t { NoSolution, Several, LeftWithOne };
constexpr int kListedKinds = 3;

/// The list a puzzle of class `classIndex` with `verdict` belongs to.
std::optional<Listed> listedAs(Verdict verdict, int classIndex);

}  // namespace sudoku
