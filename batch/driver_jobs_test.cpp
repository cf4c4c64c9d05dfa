// Puzzles solved ahead while the user changes the control file by hand: the
// batch follows the file at the next puzzle, and every file is what one job
// writes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "batch/driver.h"
#include "files/memory_folder.h"
#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/result_records.h"
#include "tests/test_data.h"
#include "tests/test_session.h"

namespace sudoku {
namespace {

// Right after the batch's save for the puzzle at `at`, the user puts in a
// control file of their own.
struct Editor : BatchObserver {
  void puzzleStarted(uint64_t position, uint64_t, const std::string&) override {
    if (position == at) folder->write("contsusc.txt", edited);
  }
  MemoryFolder* folder = nullptr;
  uint64_t at = 0;
  std::string edited;
};

TEST(SolvedAhead, AControlFileChangedByHandIsFollowedAtTheNextPuzzle) {
  const std::vector<std::string> lines = testing::dataPuzzles("easy50_oneline.txt", 30);
  const std::string collection = testing::collectionText(lines);
  // After the save for puzzle 4 the user sends the batch on to puzzle 20,
  // with report numbers from 100 (31 counts the 30 lines and the end marker).
  const std::string edited = testing::controlFile("coll", "run", "100", "20", "31");

  std::map<std::string, std::string> single;
  for (int jobs : {1, 2, 8}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    testing::TestSession t;
    t.scratch.write("contsusc.txt", testing::controlFile("coll", "run"));
    t.scratch.write("coll.txt", collection);
    Editor editor;
    editor.folder = &t.scratch;
    editor.at = 4;
    editor.edited = edited;
    BatchDriver driver(t.session, jobs);
    driver.setObserver(&editor);
    driver.run();

    const std::vector<testing::RecordText> records =
        testing::readRecords(t.scratch.read("solrun.txt"));
    ASSERT_EQ(records.size(), 4 + 11u);
    // Puzzles 1 to 4, then 20 to 30: the work done ahead for 5 and on is gone.
    for (size_t k = 0; k < records.size(); ++k) {
      const size_t position = k < 4 ? k + 1 : k + 16;
      EXPECT_EQ(records[k].puzzle, lines.at(position - 1)) << k;
    }
    EXPECT_TRUE(t.scratch.exists("run4.txt"));
    EXPECT_FALSE(t.scratch.exists("run5.txt"));
    EXPECT_TRUE(t.scratch.exists("run100.txt"));
    if (jobs == 1) {
      single = t.scratch.files();
    } else {
      EXPECT_EQ(t.scratch.files(), single);
    }
  }
}

// A gauge that turns the workers on and off at set puzzles, and changes how
// many solve, whatever the times.
class ScriptedGauge : public JobsGauge {
 public:
  Advice solvedHere(Duration, Duration) override {
    ++here;
    return here % 4 == 0 ? Advice::StartWorkers : Advice::Keep;
  }
  Advice solvedAhead(Duration, Duration, Duration) override {
    ++ahead;
    return ahead % 5 == 0 ? Advice::StopWorkers : Advice::Keep;
  }
  // Fewer or more let in from one puzzle to the next.
  int workers(int threads) override { return 1 + ahead % threads; }
  int here = 0;
  int ahead = 0;
};

// Runs `lines` with one job and with four, each with a fresh `Gauge`; the
// files of the run with four must be those of one job. `check` looks at each
// gauge after its run.
template <typename Gauge, typename Check>
void expectFilesOfOneJob(const std::vector<std::string>& lines, Check check) {
  std::map<std::string, std::string> single;
  for (int jobs : {1, 4}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    testing::TestSession t;
    t.scratch.write("contsusc.txt", testing::controlFile("coll", "run"));
    t.scratch.write("coll.txt", testing::collectionText(lines));
    Gauge gauge;
    BatchDriver(t.session, jobs, &gauge).run();
    EXPECT_EQ(testing::readRecords(t.scratch.read("solrun.txt")).size(), lines.size());
    if (jobs == 1) {
      single = t.scratch.files();
    } else {
      EXPECT_EQ(t.scratch.files(), single);
    }
    check(jobs, gauge);
  }
}

TEST(SolvedAhead, WorkersTurnedOnAndOffDuringTheBatchLeaveTheFilesOfOneJob) {
  expectFilesOfOneJob<ScriptedGauge>(
      testing::dataPuzzles("easy50_oneline.txt", 40), [](int jobs, const ScriptedGauge& gauge) {
        if (jobs == 1) {
          EXPECT_EQ(gauge.here + gauge.ahead, 0);  // one job asks no gauge
          return;
        }
        // Both ways, several times over: on after every fourth puzzle solved
        // here, off after every fifth taken from the workers.
        EXPECT_GE(gauge.here, 8);
        EXPECT_GE(gauge.ahead, 10);
      });
}

// A gauge that starts the workers during every puzzle solved here, at its
// first look, and stops them after every third puzzle taken from them.
class SlowInHandGauge : public JobsGauge {
 public:
  Advice solvedHere(Duration, Duration) override { return Advice::Keep; }
  Advice solvedAhead(Duration, Duration, Duration) override {
    return ++ahead % 3 == 0 ? Advice::StopWorkers : Advice::Keep;
  }
  Advice solvingHere(Duration, int64_t) override {
    ++inHand;
    return Advice::StartWorkers;
  }
  int ahead = 0;
  int inHand = 0;
};

TEST(SolvedAhead, WorkersStartedDuringAPuzzleSolvedHereLeaveTheFilesOfOneJob) {
  // Hard puzzles, so that each draws enough passes to be looked at.
  expectFilesOfOneJob<SlowInHandGauge>(testing::dataPuzzles("top95.txt", 12),
                                       [](int jobs, const SlowInHandGauge& gauge) {
                                         if (jobs == 1) {
                                           EXPECT_EQ(gauge.inHand, 0);
                                           return;
                                         }
                                         // Started three times over, each time for the puzzles
                                         // after the one in hand.
                                         EXPECT_GE(gauge.inHand, 3);
                                         EXPECT_GE(gauge.ahead, 9);
                                       });
}

// A gauge that never starts the workers but counts its looks at a puzzle in hand.
class KeepOneJobGauge : public JobsGauge {
 public:
  Advice solvedHere(Duration, Duration) override { return Advice::Keep; }
  Advice solvingHere(Duration, int64_t) override {
    ++inHand;
    return Advice::Keep;
  }
  int inHand = 0;
};

// A screen that shows final pictures only, counting the others asked for.
class FinalPicturesOnly : public FrameSink {
 public:
  bool wantsFrame(bool final) override {
    if (!final) ++passing;
    return final;
  }
  void frame(const Screen&, bool) override {}
  bool showsPassingFrames() const override { return false; }
  int64_t passing = 0;
};

// With the default jobs the puzzles solved on the batch thread are drawn as
// with one job: where no picture is shown while the passes run, only the
// first and last pass of each loop, and the gauge still looks at long ones.
TEST(SolvedAhead, APuzzleSolvedHereUnderTheGaugeIsDrawnAsWithOneJob) {
  const std::vector<std::string> lines = testing::dataPuzzles("top95.txt", 12);
  int64_t asked[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "one job" : "four jobs under the gauge");
    testing::TestSession t;
    t.scratch.write("contsusc.txt", testing::controlFile("coll", "run"));
    t.scratch.write("coll.txt", testing::collectionText(lines));
    FinalPicturesOnly sink;
    t.screen.setSink(&sink);
    KeepOneJobGauge gauge;
    BatchDriver(t.session, k == 0 ? 1 : 4, k == 0 ? nullptr : &gauge).run();
    t.screen.setSink(nullptr);
    EXPECT_EQ(testing::readRecords(t.scratch.read("solrun.txt")).size(), lines.size());
    asked[k] = sink.passing;
    if (k == 1) {
      EXPECT_GT(gauge.inHand, 0);
    }
  }
  EXPECT_EQ(asked[1], asked[0]);
}

}  // namespace
}  // namespace sudoku
