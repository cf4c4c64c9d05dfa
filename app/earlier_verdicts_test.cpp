#include "app/earlier_verdicts.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/verdict_puzzles.h"

namespace sudoku {
namespace {

// A long result file, worked out on several threads in pieces: the lists
// still name the first records in the file's order, whichever piece is done
// first.
TEST(EarlierVerdicts, NameTheFirstRecordsInTheFilesOrderWhateverTheThreads) {
  const std::string easy = testing::kEasyPuzzles[0];
  const std::string twice = "3" + easy.substr(1);  // a digit twice in row 1
  const std::string several = testing::verdictPuzzles()[3].puzzle;
  std::string text = "07-01-2008\r\nlegend\r\n\r\n";
  for (int record = 1; record <= 2000; ++record) {
    const bool noSolution = record == 700 || record == 701 || record == 1500 || record == 1999;
    const std::string& puzzle = noSolution ? twice : record == 1200 ? several : easy;
    // Guessed, so that every record is searched; the one solution is not listed.
    text += puzzle + (noSolution ? " n" : " g") + "\r\n" + std::string(81, '9') + "\r\n";
  }
  for (int threads : {0, 1, 4}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    EarlierVerdicts verdicts;
    verdicts.start(text, threads);
    verdicts.wait();
    ASSERT_TRUE(verdicts.ready());
    EXPECT_EQ(verdicts.records(), 2000u);
    EXPECT_EQ(verdicts.searched(), 2000u);
    const VerdictSummary& summary = verdicts.summary();
    const auto& none = summary.lists[static_cast<int>(Listed::NoSolution)];
    EXPECT_EQ(none.count, 4u);
    EXPECT_EQ(none.firstRecords, (std::array<uint64_t, 3>{700, 701, 1500}));
    const auto& more = summary.lists[static_cast<int>(Listed::Several)];
    EXPECT_EQ(more.count, 1u);
    EXPECT_EQ(more.firstRecords[0], 1200u);
    EXPECT_EQ(summary.severalUnsolved, 0u);
    EXPECT_EQ(summary.lists[static_cast<int>(Listed::LeftWithOne)].count, 0u);
  }
}

// Records of class s were filled by deduction alone and are not searched; a
// file of nothing else is counted at once.
TEST(EarlierVerdicts, SearchNoRecordOfClassS) {
  std::string text = "07-01-2008\r\nlegend\r\n\r\n";
  for (int record = 0; record < 3; ++record) {
    text += testing::kEasyPuzzles[record] + " s\r\n" + std::string(81, '9') + "\r\n";
  }
  EarlierVerdicts verdicts;
  verdicts.start(text, 0);
  EXPECT_TRUE(verdicts.ready());
  EXPECT_EQ(verdicts.records(), 3u);
  EXPECT_EQ(verdicts.searched(), 0u);
}

}  // namespace
}  // namespace sudoku
