/*
 * Runs four sample grids, one for each verdict, through the judge and compares the counts and line
 * numbers with those worked out here. Two tests hand whole lists to judgePuzzles, which adds them
 * to a PuzzleJudge in order; the last calls add and finish itself, to cross the ends of blocks.
 * The wording for the user is checked on the same results.
 */
#include "collection/puzzle_verdicts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/easy_puzzles.h"

namespace sudoku {
namespace {

const std::string kUnique = testing::kEasyPuzzles[0];
// kUnique with a second 6 in its first row.
const std::string kRepeated =
    "603020600900305001001806400008102900700000008006708200002609500800203009005010300";
// No digit twice, but the first cell has none left.
const std::string kStuck =
    "012345678900000000000000000200000000300000000400000000500000000600000000700000000";
// Without digits nothing can repeat, so this grid passes the rules check and is told apart only by
// its number of solutions.
const std::string kEmpty(81, '0');

TEST(PuzzleVerdicts, CountEachKindWithTheLinesOfTheFirstTen) {
  std::vector<std::string> puzzles;
  std::vector<uint64_t> lines;
  auto add = [&](const std::string& puzzle, uint64_t line) {
    puzzles.push_back(puzzle);
    lines.push_back(line);
  };
  add(kUnique, 1);
  add(kStuck, 3);
  for (uint64_t k = 0; k < 12; ++k) add(kRepeated, 10 + 9 * k);  // as grids of nine rows
  add(kEmpty, 200);
  add(kUnique, 201);
  // The 16 puzzles fit in one stretch of 1024, so the workers are clamped to one and the calling
  // thread judges them all, even when 64 are allowed.
  for (int threads : {1, 3, 64}) {
    const PuzzleVerdicts verdicts = judgePuzzles(puzzles, lines, threads);
    EXPECT_EQ(verdicts.breakingRules.count, 12u) << threads;
    EXPECT_EQ(verdicts.breakingRules.firstLines,
              (std::vector<uint64_t>{10, 19, 28, 37, 46, 55, 64, 73, 82, 91}))
        << threads;
    EXPECT_EQ(verdicts.noSolution.count, 1u) << threads;
    EXPECT_EQ(verdicts.noSolution.firstLines, std::vector<uint64_t>{3}) << threads;
    EXPECT_EQ(verdicts.severalSolutions.count, 1u) << threads;
    EXPECT_EQ(verdicts.severalSolutions.firstLines, std::vector<uint64_t>{200}) << threads;
  }
  // With 12 broken puzzles and ten line numbers kept, the list ends in ", ..."; the kinds counted
  // once take the singular wording.
  EXPECT_EQ(describeVerdicts(judgePuzzles(puzzles, lines, 2)),
            "  12 puzzles break the rules of the grid: lines 10, 19, 28, 37, 46, 55, 64, 73, 82, "
            "91, ... (a digit twice in a row, column or box); the batch classes them n\n"
            "  1 puzzle has no solution: line 3 (no digit twice, but no way to fill the grid); "
            "the batch classes it n\n"
            "  1 puzzle has more than one solution: line 200; the batch gives one of them, or "
            "classes it n\n");
}

// Far more puzzles than one thread's share, so that every thread has some.
TEST(PuzzleVerdicts, EveryPuzzleIsJudgedWhateverThreadTakesIt) {
  std::vector<std::string> puzzles;
  std::vector<uint64_t> lines;
  for (uint64_t k = 0; k < 5000; ++k) {
    puzzles.push_back(k % 7 == 3 ? kRepeated : k % 11 == 5 ? kEmpty : kUnique);
    lines.push_back(k + 1);
  }
  // 5000 puzzles make five stretches, the last of 904, so five of the 8 threads get one each. The
  // block would hold 32768, so finish judges them all.
  const PuzzleVerdicts verdicts = judgePuzzles(puzzles, lines, 8);
  uint64_t repeated = 0;
  uint64_t empty = 0;
  for (uint64_t k = 0; k < 5000; ++k) {
    repeated += k % 7 == 3;
    // The choice above tests k % 7 first: k = 38 meets both conditions and is a kRepeated, so it
    // must not count as empty too.
    empty += k % 7 != 3 && k % 11 == 5;
  }
  EXPECT_EQ(verdicts.breakingRules.count, repeated);
  EXPECT_EQ(verdicts.severalSolutions.count, empty);
  EXPECT_EQ(verdicts.noSolution.count, 0u);
  EXPECT_EQ(describeVerdicts(judgePuzzles({kUnique}, {1}, 4)), "");
}

// Puzzles given one at a time are judged in blocks (4096 puzzles for one
// thread): the counts and the first lines run on across the blocks' ends.
TEST(PuzzleVerdicts, PuzzlesGivenOneAtATimeAreCountedAcrossBlocks) {
  for (int threads : {1, 2}) {
    PuzzleJudge judge(threads);
    std::vector<uint64_t> expected;
    uint64_t broken = 0;
    for (uint64_t line = 1; line <= 20000; ++line) {
      const bool breaks = line >= 4090 && line % 3 == 0;
      judge.add(breaks ? kRepeated : kUnique, line);
      broken += breaks;
      if (breaks && expected.size() < PuzzlesOfAKind::kShownLines) expected.push_back(line);
    }
    // This last puzzle lies in a block that is not full, which only finish judges.
    judge.add(kStuck, 20001);
    const PuzzleVerdicts verdicts = judge.finish();
    EXPECT_EQ(verdicts.breakingRules.count, broken) << threads;
    EXPECT_EQ(verdicts.breakingRules.firstLines, expected) << threads;
    EXPECT_EQ(verdicts.noSolution.firstLines, std::vector<uint64_t>{20001}) << threads;
    EXPECT_EQ(verdicts.severalSolutions.count, 0u) << threads;
  }
}

}  // namespace
}  // namespace sudoku
