#include "shard/shards.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace sudoku {
namespace {

struct PlanCase {
  uint64_t first, end, report;
  int count;
  std::vector<std::array<uint64_t, 3>> runs;  // first, end, first report
};

TEST(PlanShards, RunsCoverEveryPositionOnceInOrder) {
  const std::vector<PlanCase> cases = {
      {1, 11, 1, 3, {{1, 5, 1}, {5, 8, 5}, {8, 11, 8}}},  // the first runs take the rest
      {1, 3, 1, 4, {{1, 2, 1}, {2, 3, 2}}},               // fewer puzzles than shards
      {7, 9, 40, 1, {{7, 9, 40}}},                        // a batch under way, its numbering
      {1, 1, 1, 4, {}},                                   // nothing left
  };
  for (const PlanCase& c : cases) {
    std::vector<ShardRun> runs = planShards(c.first, c.end, c.report, c.count);
    ASSERT_EQ(runs.size(), c.runs.size()) << c.first << ".." << c.end;
    for (size_t k = 0; k < runs.size(); ++k) {
      EXPECT_EQ(runs[k].folder, "shard-" + std::to_string(k + 1));
      EXPECT_EQ(runs[k].firstPosition, c.runs[k][0]);
      EXPECT_EQ(runs[k].endPosition, c.runs[k][1]);
      EXPECT_EQ(runs[k].firstReport, c.runs[k][2]);
    }
  }
}

}  // namespace
}  // namespace sudoku
