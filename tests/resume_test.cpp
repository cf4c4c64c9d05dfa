// Interruption and resume: the built program is killed with SIGKILL at random
// moments of a batch (while it prepares the collection, between puzzles,
// inside the crusher stage) and started again each time. After every kill the
// control file is a whole ten-line file and the collection is the user's
// version or the prepared one, and the result file still holds every whole
// record of the earlier starts; across all runs every distinct puzzle is
// solved once, except the one puzzle a kill may cut short, which the next
// start skips.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/easy_puzzles.h"
#include "tests/program_run.h"
#include "tests/result_records.h"
#include "tests/test_data.h"
#include "tests/test_seed.h"

namespace sudoku::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The first `count` lines of a collection, cut to 81 characters, dots kept.
std::vector<std::string> fileLines(const std::string& name, size_t count) {
  std::vector<std::string> lines = dataFileLines("data/" + name, count);
  for (std::string& line : lines) line = line.substr(0, 81);
  return lines;
}

// About 40 puzzles as a user writes them: easy ones with dots and remarks, a
// title line, two duplicates, and six hard ones that need guessing or the
// crusher. Fills `distinct` with the puzzles as the batch reads them.
std::string mixedCollection(std::set<std::string>& distinct) {
  std::vector<std::string> easy = fileLines("easy50_oneline.txt", 34);
  std::vector<std::string> hard = fileLines("top95_zeros.txt", 95);
  std::string text = "my collection, as typed\r\n";
  for (size_t k = 0; k < easy.size(); ++k) {
    // Every third easy puzzle keeps its dots behind a remark; the others are
    // written with zeros.
    text += k % 3 == 0 ? easy[k] + " easy " + std::to_string(k) : dotsToZeros(easy[k]);
    text += "\r\n";
    distinct.insert(dotsToZeros(easy[k]));
    if (k % 6 == 0) {
      text += hard[70 + k / 6] + "\r\n";
      distinct.insert(hard[70 + k / 6]);
    }
  }
  text += dotsToZeros(easy[4]) + "\r\n" + dotsToZeros(easy[9]) + "\r\n";  // duplicates
  return text;
}

long savedPosition(const std::string& control) {
  return savedControlNumbers(control, "mypuzzles", "run1").position;
}

// The puzzles of the complete records of one run's result file.
std::vector<std::string> solvedPuzzles(const std::string& result) {
  std::vector<std::string> puzzles;
  for (const RecordText& record : readRecords(result)) puzzles.push_back(record.puzzle);
  return puzzles;
}

// Starts of one batch before the last is let run to its end, so that a batch
// ends however slow or loaded the machine is.
constexpr int kMostStartsPerBatch = 200;

// One batch started again and again until it ends by itself, each start killed
// after a random delay of up to a third of an undisturbed run measured just
// before (a third of the starts get a twentieth of that, to stop it while it
// prepares the collection). Returns the number of kills.
int killAndRestartUntilDone(std::mt19937& random) {
  std::set<std::string> distinct;
  const std::string original = mixedCollection(distinct);
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  folder.write("mypuzzles.txt", original);

  // The prepared version, as an undisturbed run leaves it. How long that run
  // took sets the range of the delays; it is measured, never asserted.
  std::string prepared;
  Clock::duration longest;
  {
    ScratchFolder reference;
    reference.write("contsusc.txt", controlFile("mypuzzles", "run1"));
    reference.write("mypuzzles.txt", original);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(runBatch(reference.path()).status, 0);
    longest = (Clock::now() - start) / 3;
    prepared = reference.read("mypuzzles.txt");
    std::vector<std::string> lines = splitLines(prepared);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), distinct);
  }
  std::vector<std::string> preparedLines = splitLines(prepared);

  std::map<std::string, int> solved;  // puzzle -> runs that recorded it
  std::vector<std::string> kept;      // whole records after the previous run
  std::set<std::string> cutShort;     // puzzles a kill stopped mid-solve
  int kills = 0;
  for (int run = 0; run < kMostStartsPerBatch; ++run) {
    std::uniform_int_distribution<int64_t> pick(
        0,
        std::chrono::duration_cast<std::chrono::microseconds>(run % 3 == 0 ? longest / 20 : longest)
            .count());
    std::optional<Clock::duration> delay;
    if (run + 1 < kMostStartsPerBatch) delay = std::chrono::microseconds(pick(random));
    long positionBefore = savedPosition(folder.read("contsusc.txt"));
    int status = 0;
    bool ended = runStoppedAfter(folder.path(), {}, delay, SIGKILL, &status);

    SCOPED_TRACE("run " + std::to_string(run) + (ended ? " ended by itself" : " killed"));
    ControlNumbers state;
    const bool whole =
        controlFileFault(folder.read("contsusc.txt"), "mypuzzles", "run1", &state).empty();
    EXPECT_TRUE(whole) << controlFileFault(folder.read("contsusc.txt"), "mypuzzles", "run1");
    std::string collection = folder.read("mypuzzles.txt");
    EXPECT_TRUE(collection == original || collection == prepared) << collection;
    if (folder.has("mypuzzles.bak")) {
      EXPECT_EQ(folder.read("mypuzzles.bak"), original);
    }

    // A start appends to the records of the earlier ones; a record a kill cut
    // short is not whole and is not counted.
    std::vector<std::string> records = solvedPuzzles(folder.read("solrun1.txt"));
    EXPECT_TRUE(records.size() >= kept.size() &&
                std::equal(kept.begin(), kept.end(), records.begin()))
        << "records of earlier starts lost";
    const std::vector<std::string> puzzles(records.begin() + std::min(kept.size(), records.size()),
                                           records.end());
    kept = records;
    for (const std::string& puzzle : puzzles) ++solved[puzzle];
    if (ended) {
      EXPECT_EQ(status, 0);
      break;
    }
    ++kills;
    // Killed after the end of the batch reset the control file: done.
    if (whole && state.position == 1 && state.count == 0 &&
        solved.size() + cutShort.size() == distinct.size())
      break;
    // Position p, reached in this run, means puzzle p - 1 was taken; when the
    // run has no record of it, the kill came while it was being solved and it
    // is skipped for good.
    if (whole && state.position != positionBefore && state.position >= 2 &&
        state.position - 1 < state.count) {
      const std::string& taken = preparedLines.at(state.position - 2);
      if (std::find(puzzles.begin(), puzzles.end(), taken) == puzzles.end()) cutShort.insert(taken);
    }
    if (::testing::Test::HasFailure()) break;
  }

  for (const auto& [puzzle, runs] : solved) EXPECT_EQ(runs, 1) << puzzle << " solved again";
  for (const std::string& puzzle : distinct) {
    EXPECT_EQ(solved.count(puzzle) + cutShort.count(puzzle), 1u)
        << puzzle << (solved.count(puzzle) ? " solved and cut short" : " never taken");
  }
  EXPECT_LE(cutShort.size(), static_cast<size_t>(kills));
  EXPECT_EQ(savedPosition(folder.read("contsusc.txt")), 1);  // ready for a new batch
  return kills;
}

// Batches are killed until there are enough kills or the budget of batches or
// time is spent. Only what holds after every kill is asserted: how many kills
// fit in the budget depends on the machine and its load.
TEST(Resume, KilledAtRandomMomentsEveryPuzzleIsSolvedOnce) {
  const unsigned seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  std::mt19937 random(seed);

  constexpr int kWantedKills = 80;
  constexpr int kMostBatches = 40;
  const Clock::time_point budgetEnd = Clock::now() + std::chrono::seconds(60);
  int kills = 0;
  int batches = 0;
  while (kills < kWantedKills && batches < kMostBatches && Clock::now() < budgetEnd &&
         !HasFailure()) {
    kills += killAndRestartUntilDone(random);
    ++batches;
  }
  RecordProperty("kills", kills);
  RecordProperty("batches", batches);
  std::printf("%d kills in %d batches (seed %u)\n", kills, batches, seed);
}

// A kill can fall after the last cycle saved its position (one past the
// count) and before the end of the batch reset it. The next start must
// finish the batch, not read past the end of the collection.
TEST(Resume, KilledJustBeforeTheEndOfTheBatch) {
  const std::string& puzzle = kEasyPuzzles[0];
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1", " 3", " 3", " 2"));
  folder.write("mypuzzles.txt", puzzle + "\r\n" + puzzle + "\r\n");
  RunResult run = runBatch(folder.path());
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(folder.read("contsusc.txt"), controlFile("mypuzzles", "run1"));
  EXPECT_EQ(solvedPuzzles(folder.read("solrun1.txt")).size(), 0u);
  EXPECT_FALSE(folder.has("run13.txt"));
}

// SIGTERM lets the program end on its own terms: status 128 + 15, or 0 when
// it was already done, and a control file that points at the next puzzle.
// Runs that end before their signal make the delays shorter, so that most of
// the 20 runs are stopped on a fast machine too; how many are is not asserted.
TEST(Resume, TerminatedBatchReportsTheSignalAndKeepsItsPlace) {
  const unsigned seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  std::mt19937 random(seed);
  std::set<std::string> distinct;
  const std::string original = mixedCollection(distinct);
  int64_t longest = 40000;  // microseconds
  int terminated = 0;
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ScratchFolder folder;
    folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
    folder.write("mypuzzles.txt", original);
    std::uniform_int_distribution<int64_t> delay(0, longest);
    int status = 0;
    bool ended = runStoppedAfter(folder.path(), {}, std::chrono::microseconds(delay(random)),
                                 SIGTERM, &status);
    if (ended) longest = std::max<int64_t>(longest / 2, 100);
    if (!ended && status == 128 + SIGTERM) ++terminated;
    EXPECT_TRUE(status == 0 || status == 128 + SIGTERM) << status;
    EXPECT_EQ(controlFileFault(folder.read("contsusc.txt"), "mypuzzles", "run1"), "");
  }
  RecordProperty("terminated", terminated);
}

}  // namespace
}  // namespace sudoku::testing
