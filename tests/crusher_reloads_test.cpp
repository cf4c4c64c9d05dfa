// A puzzle's loads keep the work file's version that stays in memory until
// its files are written: the file on disk is the last load's version.
// (Trial rows taken or read are held to each other in solve_options_test.cpp.)
#include <gtest/gtest.h>

#include <string>

#include "report/pass_screen.h"
#include "tests/whole_solve.h"

namespace sudoku::testing {
namespace {

SolveTrace solve(const std::string& line, std::string* kept = nullptr) {
  WholeSolve whole;
  if (kept != nullptr) whole.t.session.workFile = WorkFile();  // as a worker solving ahead
  ScreenPassDisplay display(whole.t.session, "3 of  95");
  whole.run(line, display);
  if (kept != nullptr) *kept = whole.t.session.workFile.keptFinal().value_or("");
  return whole.trace();
}

// Once the puzzle's files are written the work file holds the last load's
// version, the one a worker keeps for the batch thread to write.
TEST(CrusherReloads, TheWorkFileHoldsTheLastLoadsVersionWithThePuzzlesFiles) {
  for (const std::string& line : headOf("HardestDatabase110626.txt", 4)) {
    SCOPED_TRACE(line);
    std::string kept;
    solve(line, &kept);
    const SolveTrace trace = solve(line);
    ASSERT_EQ(trace.files.count("test.txt"), 1u);
    EXPECT_EQ(trace.files.at("test.txt"), kept);
    EXPECT_NE(kept.find("\r\ntest.txt\r\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace sudoku::testing
