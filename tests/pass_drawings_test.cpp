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

/// Which loops may show a picture while their passes run.
enum class Passing { Every, None, Some };

/// Shows final pictures only, as a presenter off a terminal does, or says it
/// may show the others too (and then never wants one, so that no pass is
/// painted for nothing) for every loop or, as a terminal does whose picture
/// is due now and then, for some loops: an irregular pattern of the seed.
class FinalFrames : public FrameSink {
 public:
  explicit FinalFrames(Passing passing, unsigned seed = 0) : passing_(passing), state_(seed | 1) {}
  bool wantsFrame(bool final) override { return final; }
  void frame(const Screen&, bool) override { ++finals; }
  bool showsPassingFrames() const override {
    if (passing_ != Passing::Some) return passing_ == Passing::Every;
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    const bool shows = state_ % 3 == 0;
    ++(shows ? showing : hiding);
    return shows;
  }
  int finals = 0;
  // How often the pattern said yes and no.
  mutable int64_t showing = 0, hiding = 0;

 private:
  Passing passing_;
  mutable uint32_t state_;
};

struct Drawn {
  SolveTrace trace;
  int64_t drawings = 0;
  uint64_t pictures = 0;
  int finals = 0;
  int64_t showing = 0, hiding = 0;
};

Drawn solve(const std::string& line, Passing passing, unsigned seed = 0) {
  WholeSolve whole;
  FinalFrames sink(passing, seed);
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
  drawn.showing = sink.showing;
  drawn.hiding = sink.hiding;
  whole.t.screen.setSink(nullptr);
  return drawn;
}

// Also where the screen's answer changes from loop to loop, as on a terminal
// that asks whether a picture is due at each loop's start.
void expectSameBothWays(const std::vector<std::string>& lines, unsigned seed) {
  int64_t every = 0, few = 0, some = 0, showing = 0, hiding = 0;
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    SCOPED_TRACE(line);
    const Drawn all = solve(line, Passing::Every);
    const Drawn ends = solve(line, Passing::None);
    const Drawn mixed = solve(line, Passing::Some, seed + static_cast<unsigned>(k) * 2654435761u);
    expectSameTrace(ends.trace, all.trace);
    expectSameTrace(mixed.trace, all.trace);
    EXPECT_EQ(ends.pictures, all.pictures);
    EXPECT_EQ(mixed.pictures, all.pictures);
    EXPECT_EQ(ends.finals, all.finals);
    EXPECT_EQ(mixed.finals, all.finals);
    every += all.drawings;
    few += ends.drawings;
    some += mixed.drawings;
    showing += mixed.showing;
    hiding += mixed.hiding;
  }
  // The drawings between were indeed left out, and in the mixed runs the
  // loops went both ways.
  EXPECT_LT(few, every);
  EXPECT_LE(few, some);
  EXPECT_LE(some, every);
  EXPECT_GT(showing, 0);
  EXPECT_GT(hiding, 0);
}

TEST(PassDrawings, Top95LeavesTheSameScreenWithTheDrawingsBetweenLeftOut) {
  const unsigned seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  expectSameBothWays(readCollection("top95.txt"), seed);
}

TEST(PassDrawings, HardestPuzzlesLeaveTheSameScreenWithTheDrawingsBetweenLeftOut) {
  const unsigned seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  expectSameBothWays(headOf("HardestDatabase110626.txt", 12), seed);
}

// A different sample of the easy collection in every run: most are solved by
// the first loop, whose last pass is its only counted one.
TEST(PassDrawings, SampleOfEasyPuzzlesLeavesTheSameScreen) {
  const unsigned seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  expectSameBothWays(sampleOf("puzzles_5000.csv", 300, seed), seed);
}

}  // namespace
}  // namespace sudoku::testing
