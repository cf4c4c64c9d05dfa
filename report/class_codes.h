// The class codes that end the first line of a record in the result file, in
// the order of the file's legend: simple, guessing required, more difficult,
// needs the crusher, a built-in puzzle (solved or not), not solved.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace sudoku {

constexpr std::string_view kSimpleCode = " s";
constexpr std::string_view kGuessingCode = " g";
constexpr std::string_view kDifficultCode = " d";
constexpr std::string_view kCrusherCode = " k";
constexpr std::string_view kKnownCode = " k+";
constexpr std::string_view kNotSolvedCode = " n";

constexpr std::array<std::string_view, 6> kClassCodes = {
    kSimpleCode, kGuessingCode, kDifficultCode, kCrusherCode, kKnownCode, kNotSolvedCode};

/// How many classes there are.
constexpr int kClassCount = static_cast<int>(kClassCodes.size());

/// The name of class `index` as the user reads it: its code without the blank ("k+").
constexpr std::string_view className(int index) { return kClassCodes[index].substr(1); }

/// Records counted per class in the order of kClassCodes, and last the
/// records of no class.
using ClassCounts = std::array<uint64_t, kClassCount + 1>;

/// The place of `code` in kClassCodes, or -1 for anything else.
constexpr int classCodeIndex(std::string_view code) {
  for (size_t k = 0; k < kClassCodes.size(); ++k) {
    if (code == kClassCodes[k]) return static_cast<int>(k);
  }
  return -1;
}

/// The place of the class of puzzles not solved.
constexpr int kNotSolvedIndex = classCodeIndex(kNotSolvedCode);

}  // namespace sudoku
