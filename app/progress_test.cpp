/*
 * Checks the status texts at full length and at shrinking widths, and then how often
 * ProgressReport shows them. The text tests fill in the figures directly; the report tests drive
 * the events by hand with a stopwatch that they set, so times and rates are exact.
 */
#include "app/progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace sudoku {
namespace {

// Keeps the full, unshortened text of each call, so a test can check both how many were shown and
// what they said.
class RecordingLine : public StatusLine {
 public:
  void showStatus(const StatusText& text) override { shown.push_back(text.whole()); }
  std::vector<std::string> shown;
};

TEST(ProgressStatus, NamesThePuzzleTheTimeTheRateWhatIsLeftAndTheClasses) {
  ProgressFigures figures;
  figures.position = 38;
  figures.count = 375;
  figures.finished = 37;
  figures.elapsedMs = 42'000;
  figures.classes = {0, 3, 20, 12, 0, 2};
  // 37 puzzles in 42 s: 0.88 a second; 338 puzzles left take 384 s.
  EXPECT_EQ(progressStatus(figures).whole(),
            "line 38 of 376 | 0:42 | 0.9/s | 6:23 left | s 0 g 3 d 20 k 12 k+ 0 n 2");
  figures.position = 375;
  // 5000 puzzles in 3723 s make 1.34 a second. The figures need not agree with count here, as
  // progressStatus only formats them, and done leaves out the time left.
  figures.finished = 5000;
  figures.elapsedMs = 3'723'000;
  figures.done = true;
  EXPECT_EQ(progressStatus(figures).whole(),
            "line 375 of 376 done | 1:02:03 | 1.3/s | s 0 g 3 d 20 k 12 k+ 0 n 2");
  // Nothing is finished and no time has passed, so neither a rate nor a time left can be worked
  // out.
  ProgressFigures first;
  first.position = 1;
  first.count = 3;
  EXPECT_EQ(progressStatus(first).whole(), "line 1 of 4 | 0:00 | s 0 g 0 d 0 k 0 k+ 0 n 0");
}

// A narrow place takes the least useful fields away first, and never the
// counts per class.
TEST(ProgressStatus, GivesWayFieldByFieldAndKeepsTheCountsPerClass) {
  ProgressFigures figures;
  figures.position = 38;
  figures.count = 375;
  figures.finished = 37;
  figures.elapsedMs = 42'000;
  figures.classes = {0, 3, 20, 12, 0, 2};
  // The whole text is 70 characters long, so 69 is the widest place that costs a field. Each later
  // row takes one more step, and the last text fills its 20 exactly.
  const struct {
    size_t width;
    const char* shown;
  } cases[] = {
      {80, "line 38 of 376 | 0:42 | 0.9/s | 6:23 left | s 0 g 3 d 20 k 12 k+ 0 n 2"},
      {69, "line 38 of 376 | 0.9/s | 6:23 left | s 0 g 3 d 20 k 12 k+ 0 n 2"},
      {60, "line 38 of 376 | 6:23 left | s 0 g 3 d 20 k 12 k+ 0 n 2"},
      {50, "38/376 | 6:23 left | s 0 g 3 d 20 k 12 k+ 0 n 2"},
      {40, "38/376 | s 0 g 3 d 20 k 12 k+ 0 n 2"},
      {30, "38/376 | s0 g3 d20 k12 k+0 n2"},
      {20, "s0 g3 d20 k12 k+0 n2"},
  };
  const StatusText text = progressStatus(figures);
  for (const auto& c : cases) EXPECT_EQ(text.fitted(c.width), c.shown) << "width " << c.width;
}

TEST(EndOfBatchStatus, GivesUpTheKeyTheFileAndTheRecordsBeforeTheCounts) {
  RunAccount::ResultCounts counts;
  counts.file = "solrun1.txt";
  counts.records = 3;
  counts.classes = {3, 0, 0, 0, 0, 0};
  // Two rows sit on the edge: the whole text is exactly 79 characters, and "done:" with the spaced
  // counts exactly 30, so one less forces the next step. At 50, dropping the file's name is
  // enough.
  const struct {
    size_t width;
    const char* shown;
  } cases[] = {
      {79, "done: solrun1.txt: 3 records, s 3 g 0 d 0 k 0 k+ 0 n 0 | a key ends the program"},
      {78, "done: solrun1.txt: 3 records, s 3 g 0 d 0 k 0 k+ 0 n 0"},
      {50, "done: 3 records, s 3 g 0 d 0 k 0 k+ 0 n 0"},
      {40, "done: s 3 g 0 d 0 k 0 k+ 0 n 0"},
      {30, "done: s 3 g 0 d 0 k 0 k+ 0 n 0"},
      {29, "done: s3 g0 d0 k0 k+0 n0"},
  };
  const StatusText text = endOfBatchStatus(counts, true);
  for (const auto& c : cases) EXPECT_EQ(text.fitted(c.width), c.shown) << "width " << c.width;
  // A single record takes the singular, and without an awaited key its field is not added at all.
  counts.records = 1;
  EXPECT_EQ(endOfBatchStatus(counts, false).whole(),
            "done: solrun1.txt: 1 record, s 3 g 0 d 0 k 0 k+ 0 n 0");
}

TEST(ProgressReport, ShowsAFewTimesASecondAtMostAndAlwaysTheFirstAndTheLast) {
  RecordingLine line;
  FakeStopwatch stopwatch;
  ProgressReport progress(line, stopwatch);
  stopwatch.now = 1'000;
  progress.puzzleStarted(1, 4, "run11.txt");
  ASSERT_EQ(line.shown.size(), 1u);
  EXPECT_EQ(line.shown.back(), "line 1 of 5 | 0:00 | s 0 g 0 d 0 k 0 k+ 0 n 0");

  stopwatch.now = 1'100;  // too soon after the last one
  progress.puzzleFinished({"run11.txt", " s", 100, "run11.txt"});
  progress.puzzleStarted(2, 4, "run12.txt");
  EXPECT_EQ(line.shown.size(), 1u);

  // 300 ms after the first text the interval of 250 is over. Two puzzles in 0.3 s make 6.7 a
  // second, and the three counted as left take 0.45 s, cut to 0:00. The puzzle finished at 1100 is
  // counted although it was not shown then.
  stopwatch.now = 1'300;
  progress.puzzleFinished({"run12.txt", " g", 200, "run12.txt"});
  ASSERT_EQ(line.shown.size(), 2u);
  EXPECT_EQ(line.shown.back(), "line 2 of 5 | 0:00 | 6.7/s | 0:00 left | s 1 g 1 d 0 k 0 k+ 0 n 0");

  stopwatch.now = 1'400;
  progress.puzzleStarted(3, 4, "run13.txt");
  progress.puzzleFinished({"run13.txt", " n", 100, "nrun13.txt"});
  EXPECT_EQ(line.shown.size(), 2u);
  // Only 100 ms have passed since the last text, so this one appears because it is forced; 3
  // puzzles in 0.4 s make 7.5 a second.
  progress.batchEnding();  // always shown
  ASSERT_EQ(line.shown.size(), 3u);
  EXPECT_EQ(line.shown.back(), "line 3 of 5 done | 0:00 | 7.5/s | s 1 g 1 d 0 k 0 k+ 0 n 1");
}

TEST(ProgressReport, AnEmptyRunShowsNothing) {
  RecordingLine line;
  FakeStopwatch stopwatch;
  ProgressReport progress(line, stopwatch);
  // No puzzle was started, so the start time is still unset and the call returns before showing
  // anything.
  progress.batchEnding();
  EXPECT_TRUE(line.shown.empty());
}

}  // namespace
}  // namespace sudoku
