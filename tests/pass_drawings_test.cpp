// The pass screen on a screen that shows no picture while the passes run
// draws only the first and the last pass of each loop: whole solves of hard
// public puzzles must leave the same picture at the end of every loop, and
// the same screen, colours, counters and files, as on a screen that may show
// every pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/pass_screen.h"
#include "tests/test_seed.h"
#include "tests/whole_solve.h"

namespace sudoku::testing {
namespace {

/// Shows final pictures only, as a presenter off a terminal does, or says it
/// may show the others too (and then never wants one, so that no pass is
/// painted for nothing).
class FinalFrames : public FrameSink {
 public:
  explicit FinalFrames(bool passing) : passing_(passing) {}
  bool wantsFrame(bool final) override { return final; }
  void frame(const Screen&, bool) override { ++finals; }
  bool showsPassingFrames() const override { return passing_; }
  int finals = 0;

 private:
  bool passing_;
};

struct Drawn {
  SolveTrace trace;
  int64_t drawings = 0;
  uint64_t pictures = 0;
  int finals = 0;
};

Drawn solve(const std::string& line, bool passingFrames) {
  WholeSolve whole;
  FinalFrames sink(passingFrames);
  whole.t.screen.setSink(&sink);
  Drawn drawn;
  {
    ScreenWatch display(whole.t.session, "7 of  375");
    whole.run(line, display);
    whole.t.screen.present(true);
    drawn.drawings = display.drawings;
    drawn.pictures = display.pictures;
  }
  drawn.trace = whole.trace();
  drawn.finals = sink.finals;
  whole.t.screen.setSink(nullptr);
  return drawn;
}

void expectSameBothWays(const std::vector<std::string>& lines) {
  int64_t every = 0, few = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const Drawn all = solve(line, true);
    const Drawn ends = solve(line, false);
    expectSameTrace(ends.trace, all.trace);
    EXPECT_EQ(ends.pictures, all.pictures);
    EXPECT_EQ(ends.finals, all.finals);
    every += all.drawings;
    few += ends.drawings;
  }
  // The drawings between were indeed left out.
  EXPECT_LT(few, every);
}

TEST(PassDrawings, Top95LeavesTheSameScreenWithTheDrawingsBetweenLeftOut) {
  expectSameBothWays(readCollection("top95.txt"));
}

TEST(PassDrawings, HardestPuzzlesLeaveTheSameScreenWithTheDrawingsBetweenLeftOut) {
  expectSameBothWays(headOf("HardestDatabase110626.txt", 12));
}

// A different sample of the easy collection in every run: most are solved by
// the first loop, whose last pass is its only counted one.
TEST(PassDrawings, SampleOfEasyPuzzlesLeavesTheSameScreen) {
  const unsigned seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  expectSameBothWays(sampleOf("puzzles_5000.csv", 300, seed));
}

}  // namespace
}  // namespace sudoku::testing
