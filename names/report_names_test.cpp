/*
 * Checks the names in both directions: literals fix what the builders give, built names go back
 * through the parsers, and near misses must be refused. The literals are needed because a round
 * trip alone would not notice a prefix that changed on both sides.
 */
#include "names/report_names.h"

#include <gtest/gtest.h>

#include "names/file_names.h"

namespace sudoku {
namespace {

TEST(ReportNames, EveryMarkHasItsPrefix) {
  const std::string base = reportFileName("run", "12");
  EXPECT_EQ(base, "run12.txt");
  EXPECT_EQ(markedReportName(base, {}), "run12.txt");
  EXPECT_EQ(markedReportName(base, {.notSolved = true}), "nrun12.txt");
  // A puzzle not solved shows nothing else of what became of it.
  EXPECT_EQ(markedReportName(base, {.notSolved = true, .crusher = true, .known = true}),
            "nrun12.txt");
  EXPECT_EQ(markedReportName(base, {.crusher = true}), "krun12.txt");
  EXPECT_EQ(markedReportName(base, {.known = true}), "srun12.txt");
  EXPECT_EQ(markedReportName(base, {.crusher = true, .known = true}), "skrun12.txt");
}

// Outputs that begin with the letters of a prefix, or end in digits, must
// still give each name back its own mark and number.
TEST(ReportNames, EveryNameBuiltIsParsedBackToItsMarkAndNumber) {
  // Output "k" with the crusher's mark gives "kk1.txt": read without a prefix it leaves "k1",
  // which is not all digits, so only prefix "k" fits.
  for (const char* output : {"run", "k", "s", "sk", "n", "kk", "run1", "1"}) {
    for (const ReportMark& mark : kReportMarks) {
      for (const char* number : {"1", "10", "007"}) {
        const std::string name = markedReportName(reportFileName(output, number), mark);
        SCOPED_TRACE(name + " of output " + output);
        std::optional<ReportName> parsed = parseReportName(name, output);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->number, number);
        // ReportMark defines no comparison, so two marks count as equal when they produce the same
        // prefix.
        EXPECT_EQ(markedReportName("", parsed->mark), markedReportName("", mark));
      }
    }
  }
}

TEST(ReportNames, OtherNamesAreNoReports) {
  for (const char* name : {"run.txt", "runx.txt", "run1x.txt", "run1.bak", "run1", "xrun1.txt",
                           "nkrun1.txt", "ksrun1.txt", "solrun.txt", "ru1.txt", ".txt"}) {
    EXPECT_FALSE(parseReportName(name, "run")) << name;
  }
  // Case counts unless folding is asked for, which then covers prefix, output and suffix alike.
  EXPECT_FALSE(parseReportName("NRUN3.TXT", "run"));
  std::optional<ReportName> folded = parseReportName("NRUN3.TXT", "run", true);
  ASSERT_TRUE(folded);
  EXPECT_TRUE(folded->mark.notSolved);
  EXPECT_EQ(folded->number, "3");
}

TEST(ResultFileNames, AreBuiltAndParsedBack) {
  EXPECT_EQ(resultFileName("run1"), "solrun1.txt");
  EXPECT_EQ(outputOfResultFile("solrun1.txt"), "run1");
  // "sol.txt" is just "sol" and ".txt", seven characters with no output between them.
  for (const char* name : {"sol.txt", "run1.txt", "solrun1.bak", "xsolrun1.txt"}) {
    EXPECT_EQ(outputOfResultFile(name), "") << name;
  }
}

}  // namespace
}  // namespace sudoku
