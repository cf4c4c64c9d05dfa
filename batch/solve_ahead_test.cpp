// How far the workers solve ahead: the bounds on the puzzles queued and on
// the memory they hold, and the further reach behind a slow puzzle.
#include "batch/solve_ahead.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

// A clock that holds up every reading until the test lets it go: the first
// puzzle's worker stops at its first reading, so the puzzle stays unfinished.
class HeldClock : public FixedClock {
 public:
  int64_t centisecondsSinceMidnight() override {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [&] { return free_; });
    return FixedClock::centisecondsSinceMidnight();
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      free_ = true;
    }
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool free_ = false;
};

TEST(SolveAhead, BehindAPuzzleThatKeepsTheBatchWaitingTheWorkersReachFurther) {
  const std::vector<std::string> lines = testing::dataPuzzles("easy50_oneline.txt", 3);
  testing::TestSession t;
  auto held = std::make_shared<HeldClock>();
  HeldClock& clock = *held;
  // Should the batch thread never ask, the test fails instead of hanging.
  std::thread([held] {
    std::this_thread::sleep_for(std::chrono::seconds(60));
    held->release();
  }).detach();
  // One worker, a window of one and a reach of three.
  SolveAhead ahead(1, {1, 3, 100 * SolveAhead::kPuzzleBytes}, clock);
  ahead.queue(keysFor({lines[0]}, 1));
  EXPECT_EQ(ahead.room(), 0u);
  RecordWriter records(t.scratch);
  std::vector<size_t> rooms;
  // The worker is held in the first puzzle, so the batch thread waits and
  // the worker runs out of puzzles: the room is asked for while it waits.
  ahead.commitFront(
      t.session, records, [](const FinishedPuzzle&) {},
      [&] {
        rooms.push_back(ahead.room());
        if (rooms.size() == 1) ahead.queue(keysFor({lines[1], lines[2]}, 2));
        clock.release();
      });
  ASSERT_FALSE(rooms.empty());
  EXPECT_EQ(rooms.front(), 2u);
  // Once the first is taken, the window holds again.
  EXPECT_EQ(ahead.room(), 0u);
  commitAll(ahead, t, 2);
  EXPECT_EQ(ahead.room(), 1u);
  EXPECT_TRUE(t.scratch.exists("run3.txt"));
}

}  // namespace
}  // namespace sudoku
