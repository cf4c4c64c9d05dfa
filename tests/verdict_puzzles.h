// Puzzles of every verdict, for the tests of the verdicts and of the account:
// the verdict the exact solver gives each and the class the method gives it.
// They are made from one easy puzzle and its solution, so that what sets
// each apart is plain to see.
#pragma once

#include <string>
#include <vector>

#include "batch/verdict.h"
#include "tests/easy_puzzles.h"
#include "tests/test_data.h"

namespace sudoku::testing {

struct VerdictPuzzle {
  const char* what;
  std::string puzzle;
  Verdict verdict;
  const char* classCode;
};

inline std::vector<VerdictPuzzle> verdictPuzzles() {
  // kEasyPuzzles[0] and its one solution.
  const std::string& easy = kEasyPuzzles[0];
  // Valid, with one solution, and the method gives up on it.
  std::string tooHard = dataFileLines("data/HardestDatabase110626.txt", 4)[3].substr(0, 81);
  for (char& c : tooHard) c = c == '.' ? '0' : c;
  return {
      {"ordinary", easy, Verdict::One, "s"},
      // A 3 in row 1 at column 1, beside the clue 3 at column 3.
      {"a digit twice in a row", "3" + easy.substr(1), Verdict::NoSolution, "n"},
      // A 5 at row 1, column 1 breaks no rule, but the one solution has a 4 there.
      {"no way to fill the grid", "5" + easy.substr(1), Verdict::NoSolution, "n"},
      // The solution with the cells of rows 1 and 2, columns 2 and 7 taken
      // out: 8 and 6 there can swap.
      {"two solutions",
       "403921057907345021251876493548132976729564138136798245372689514814253769695417382",
       Verdict::Several, "g"},
      {"too hard for the method", tooHard, Verdict::One, "n"},
      // A 17-clue puzzle less its last clue: the method does not try it.
      {"16 clues",
       "000000010400000000020000000000050407008000300001090000300400200050100000000800000",
       Verdict::Several, "n"},
  };
}

}  // namespace sudoku::testing
