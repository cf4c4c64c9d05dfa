// The crusher's trial grids are loaded from their digits instead of through
// the field reader, and a puzzle's loads keep the work file's version that
// stays in memory until its files are written: whole solves of public
// puzzles, crusher trials included, must leave the same counters, cells,
// screen and files either way, and the file on disk the last version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/loader.h"
#include "report/pass_screen.h"
#include "tests/test_seed.h"
#include "tests/whole_solve.h"

namespace sudoku::testing {
namespace {

SolveTrace solve(const std::string& line, bool direct, std::string* kept = nullptr) {
  setDirectRowLoads(direct);
  WholeSolve whole;
  if (kept != nullptr) whole.t.session.workFile = WorkFile();  // as a worker solving ahead
  ScreenPassDisplay display(whole.t.session, "3 of  95");
  whole.run(line, display);
  setDirectRowLoads(true);
  if (kept != nullptr) *kept = whole.t.session.workFile.keptFinal().value_or("");
  return whole.trace();
}

void expectSameBothWays(const std::vector<std::string>& lines) {
  int crushed = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const SolveTrace read = solve(line, false);
    const SolveTrace taken = solve(line, true);
    expectSameTrace(taken, read);
    crushed += taken.counters[11] > 0;  // crusher trials
  }
  EXPECT_GT(crushed, 0);
}

TEST(CrusherReloads, Top95SolvesAlikeWithTheTrialRowsReadOrTaken) {
  expectSameBothWays(readCollection("top95.txt"));
}

TEST(CrusherReloads, HardestPuzzlesSolveAlikeWithTheTrialRowsReadOrTaken) {
  expectSameBothWays(headOf("HardestDatabase110626.txt", 12));
}

// A different sample of the larger collection in every run.
TEST(CrusherReloads, SampleOfTop1465SolvesAlikeWithTheTrialRowsReadOrTaken) {
  const unsigned seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  expectSameBothWays(sampleOf("top1465.txt", 200, seed));
}

// Once the puzzle's files are written the work file holds the last load's
// version, the one a worker keeps for the batch thread to write.
TEST(CrusherReloads, TheWorkFileHoldsTheLastLoadsVersionWithThePuzzlesFiles) {
  for (const std::string& line : headOf("HardestDatabase110626.txt", 4)) {
    SCOPED_TRACE(line);
    std::string kept;
    solve(line, true, &kept);
    const SolveTrace trace = solve(line, true);
    ASSERT_EQ(trace.files.count("test.txt"), 1u);
    EXPECT_EQ(trace.files.at("test.txt"), kept);
    EXPECT_NE(kept.find("\r\ntest.txt\r\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace sudoku::testing
