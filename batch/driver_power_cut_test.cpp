// Power cuts at every step of a small batch in a folder in memory, as weak
// as a real file system's: what was written since a file's last sync may be
// lost, whole or in part, and the names changed since the folder's last sync
// may have reached the disk up to any change, renames before the data of the
// files written earlier. Started again on what survived, the batch must end
// with the files of an uninterrupted run, less at most the one puzzle that
// was being solved.
#include <gtest/gtest.h>

#include <tuple>

#include "batch/driver.h"
#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/easy_puzzles.h"
#include "tests/test_seed.h"
#include "tests/test_session.h"

namespace sudoku {
namespace {

const std::string kControl = testing::controlFile("coll", "run");

std::string collection() {
  std::string text;
  for (int k = 0; k < 3; ++k) text += testing::kEasyPuzzles[k] + "\r\n";
  // A line the preparation drops, so that the collection is rewritten too.
  return text + "not a puzzle\r\n";
}

void putBatch(MemoryFolder& folder) {
  folder.write("contsusc.txt", kControl);
  folder.write("coll.txt", collection());
}

// Runs the whole batch, syncing after every puzzle, or (`everyPuzzle`
// false) only at its start and end.
void runBatchIn(testing::TestSession& t, int jobs, bool everyPuzzle) {
  BatchDriver driver(t.session, jobs);
  driver.setSyncInterval(everyPuzzle ? std::chrono::milliseconds(0)
                                     : std::chrono::milliseconds(std::chrono::hours(24)));
  driver.run();
}

// The records of a result file, header first.
std::vector<std::string> records(const std::string& result) {
  std::vector<std::string> lines = testing::splitLines(result);
  std::vector<std::string> all;
  if (lines.size() < 3) return all;
  all.push_back(lines[0] + lines[1] + lines[2]);
  for (size_t k = 3; k + 1 < lines.size(); k += 2) all.push_back(lines[k] + "\n" + lines[k + 1]);
  if (lines.size() % 2 == 0) all.push_back(lines.back());  // half a record
  return all;
}

// The jobs, and whether the folder is synced after every puzzle.
class PowerCuts : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(PowerCuts, AtEveryStepTheNextStartEndsWithTheUninterruptedFiles) {
  const auto [jobs, everyPuzzle] = GetParam();
  testing::TestSession clean;
  putBatch(clean.scratch);
  runBatchIn(clean, jobs, everyPuzzle);
  const std::map<std::string, std::string> expected = clean.scratch.files();
  const std::vector<std::string> expectedRecords = records(expected.at("solrun.txt"));
  ASSERT_EQ(expectedRecords.size(), 4u);  // the header and three records
  const int steps = clean.scratch.steps();
  ASSERT_GT(steps, 20);

  const unsigned seed = testing::testSeed();
  SCOPED_TRACE(testing::seedTrace(seed));
  // Each step is cut with a few draws of what survives.
  constexpr int kDraws = 3;
  int recordsBeyond = 0;
  int lostBefore = 0;
  for (int k = 1; k <= steps * kDraws; ++k) {
    const int step = (k - 1) / kDraws + 1;
    SCOPED_TRACE("power cut before step " + std::to_string(step) + " of " + std::to_string(steps) +
                 ", draw " + std::to_string(k));
    testing::TestSession cut;
    putBatch(cut.scratch);
    cut.scratch.cutPowerAt(step, seed + static_cast<unsigned>(k));
    runBatchIn(cut, jobs, everyPuzzle);
    const std::map<std::string, std::string> survived = cut.scratch.powerCutFiles();
    const std::string control = survived.count("contsusc.txt") ? survived.at("contsusc.txt") : "";
    auto recordsIn = [](const std::map<std::string, std::string>& files) {
      size_t all = files.count("solrun.txt") ? records(files.at("solrun.txt")).size() : 0;
      return all > 0 ? all - 1 : 0;  // the header is no puzzle's
    };
    const bool lost = recordsIn(cut.scratch.filesAtPowerCut()) > recordsIn(survived) + 1;
    // Synced after every puzzle, the disk lags the batch by one record at most.
    EXPECT_TRUE(!everyPuzzle || !lost) << "more than the last puzzle lost";
    if (lost) ++lostBefore;

    testing::TestSession again;
    cut.scratch.putPowerCutInto(again.scratch);
    if (survived.count("solrun.txt") && testing::splitLines(control).size() == 10) {
      // Records of the saved position on (the control file did not reach
      // the disk with them): the next start cuts them.
      const std::vector<std::string> found = records(survived.at("solrun.txt"));
      const size_t position = std::stoul(testing::splitLines(control)[6]);
      if (position > 1 && found.size() > position) ++recordsBeyond;
    }
    runBatchIn(again, jobs, everyPuzzle);

    // The files of the uninterrupted run, less at most one record (and its
    // report, which may be there or not).
    std::map<std::string, std::string> files = again.scratch.files();
    const std::vector<std::string> got = records(files.at("solrun.txt"));
    ASSERT_GE(got.size() + 1, expectedRecords.size());
    size_t missing = expectedRecords.size();
    for (size_t r = 0, e = 0; e < expectedRecords.size(); ++e) {
      if (r < got.size() && got[r] == expectedRecords[e]) {
        ++r;
      } else {
        ASSERT_EQ(missing, expectedRecords.size()) << "a second record is missing";
        missing = e;
      }
    }
    ASSERT_EQ(got.size() + (missing == expectedRecords.size() ? 0 : 1), expectedRecords.size());
    const std::string missingReport =
        missing < expectedRecords.size() ? "run" + std::to_string(missing) + ".txt" : std::string();
    for (const auto& [name, content] : expected) {
      if (name == "solrun.txt" || name == missingReport) continue;
      EXPECT_EQ(files.count(name) ? files.at(name) : "(missing)", content) << name;
    }
    for (const auto& [name, content] : files) {
      EXPECT_TRUE(expected.count(name)) << "an extra file " << name;
    }
  }
  // The cuts left what the start must repair: synced after every puzzle,
  // records past the saved position; synced only at the start, records lost
  // before it.
  EXPECT_GT(everyPuzzle ? recordsBeyond : lostBefore, 0);
}

INSTANTIATE_TEST_SUITE_P(Jobs, PowerCuts,
                         ::testing::Combine(::testing::Values(1, 4), ::testing::Bool()));

}  // namespace
}  // namespace sudoku
