#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "board/puzzle.h"

namespace sudoku {
namespace {

// Every start kept is found with its own record, up to the bound; a start
// never kept, or kept before a clear, is not. Start 0 and starts that share
// a slot are starts like any other.
TEST(StalledLoops, FindsEachKeptStartUpToTheBoundAndNothingAfterAClear) {
  StalledLoops loops;
  std::vector<uint64_t> starts = {0, 1, 2};
  for (uint64_t k = 1; starts.size() < StalledLoops::kMost; ++k)
    starts.push_back(k << 40 | k * 977);
  for (size_t k = 0; k < starts.size(); ++k) {
    ASSERT_EQ(loops.find(starts[k]), nullptr) << k;
    StalledLoop* kept = loops.add(starts[k]);
    ASSERT_NE(kept, nullptr) << k;
    kept->count = static_cast<int>(k);
  }
  EXPECT_EQ(loops.add(1u << 20), nullptr);  // over the bound
  for (size_t k = 0; k < starts.size(); ++k) {
    const StalledLoop* found = loops.find(starts[k]);
    ASSERT_NE(found, nullptr) << k;
    EXPECT_EQ(found->count, static_cast<int>(k));
  }
  EXPECT_EQ(loops.find(3), nullptr);

  loops.clear();
  EXPECT_EQ(loops.size(), 0u);
  for (uint64_t start : starts) EXPECT_EQ(loops.find(start), nullptr);
  loops.add(7)->count = -1;
  EXPECT_EQ(loops.find(7)->count, -1);
}

}  // namespace
}  // namespace sudoku
