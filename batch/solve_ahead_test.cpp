// How far the workers solve ahead: the bounds on the puzzles queued and on
// the memory they hold.
#include "batch/solve_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_data.h"
#include "tests/test_session.h"

namespace sudoku {
namespace {

std::vector<AheadKey> keysFor(const std::vector<std::string>& lines, uint64_t first) {
  std::vector<AheadKey> keys;
  ControlLines control = newBatchControlLines("coll", "run");
  for (uint64_t k = 0; k < lines.size(); ++k) {
    const std::string number = std::to_string(first + k);
    control.reportNumber() = control.puzzlePosition() = number;
    keys.push_back({first + k, lines[k], "run" + number + ".txt", control});
  }
  return keys;
}

void commitAll(SolveAhead& ahead, testing::TestSession& t, size_t puzzles) {
  RecordWriter records(t.scratch);
  for (size_t k = 0; k < puzzles; ++k) {
    ahead.commitFront(t.session, records, [](const FinishedPuzzle&) {});
  }
}

TEST(SolveAhead, QueuesNoMoreThanTheWindowNorWhatTheMemoryBoundHolds) {
  const std::vector<std::string> lines = testing::dataPuzzles("easy50_oneline.txt", 6);
  testing::TestSession t;
  {
    // The window allows four, the memory one: one is queued, and its room
    // comes back when it is committed. A puzzle finished holds at least its
    // picture, so no second fits whether it finished or not.
    SolveAhead ahead(2, {4, 4, SolveAhead::kPuzzleBytes + 100}, t.clock);
    EXPECT_EQ(ahead.room(), 1u);
    ahead.queue(keysFor({lines[0]}, 1));
    EXPECT_EQ(ahead.room(), 0u);
    EXPECT_GT(ahead.heldBytes(), 100u);
    commitAll(ahead, t, 1);
    EXPECT_EQ(ahead.heldBytes(), 0u);
    EXPECT_EQ(ahead.room(), 1u);
  }
  {
    SolveAhead ahead(2, {4, 100, 100 * SolveAhead::kPuzzleBytes}, t.clock);
    EXPECT_EQ(ahead.room(), 4u);
    ahead.queue(keysFor({lines[2], lines[3], lines[4]}, 3));
    EXPECT_EQ(ahead.room(), 1u);
    ahead.dropAll();
    EXPECT_EQ(ahead.heldBytes(), 0u);
    EXPECT_EQ(ahead.room(), 4u);
  }
  EXPECT_TRUE(t.scratch.exists("run1.txt"));
  EXPECT_FALSE(t.scratch.exists("run3.txt"));
}

}  // namespace
}  // namespace sudoku
