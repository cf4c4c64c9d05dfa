#include "app/merge_account.h"

#include <gtest/gtest.h>

#include "text/escape.h"

namespace sudoku {
namespace {

// The command the account proposes for the n puzzles left with one solution
// is pasted as it stands: the merged file's path is one shell word.
TEST(MergeAccount, TheCommandItProposesQuotesTheMergedFile) {
  for (const std::string directory : {"shards", "my shards", "it's", "a\x1b[2J"}) {
    ShardsMerged merged;
    merged.resultFile = directory + "/solrun.txt";
    merged.records = 1;
    merged.runs = {ShardRun{"shard-1", 1, 2, 1, 0}};
    VerdictSummary verdicts;
    verdicts.lists[static_cast<size_t>(Listed::LeftWithOne)].count = 1;
    const std::string text = mergeAccount(merged, verdicts, escapedText(directory), "'my sb'");
    EXPECT_NE(text.find("the method did not find: `'my sb' --csv " + shellWord(merged.resultFile) +
                        "` lists it\n"),
              std::string::npos)
        << text;
  }
}

}  // namespace
}  // namespace sudoku
