// Solving ahead with several jobs: every file is that of one thread, and a
// batch killed and resumed under eight jobs records each puzzle once, with
// the record one thread gives it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/program_run.h"
#include "tests/result_records.h"
#include "tests/test_data.h"
#include "tests/test_seed.h"

namespace sudoku::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Easy, hard and crusher puzzles, a built-in one and one with too few
// clues, mixed so that slow puzzles hold up quick ones.
std::string mixedCollection() {
  std::vector<std::string> easy = dataPuzzles("easy50_oneline.txt", 30);
  std::vector<std::string> hard = dataPuzzles("HardestDatabase110626.txt", 10);
  std::vector<std::string> top = dataPuzzles("top95.txt", 10);
  std::string text;
  for (size_t k = 0; k < easy.size(); ++k) {
    text += easy[k] + "\r\n";
    if (k % 3 == 0) text += hard[k / 3] + "\r\n" + top[k / 3] + "\r\n";
  }
  text += std::string(81, '0') + "\r\n";
  return text;
}

std::string runIn(const ScratchFolder& folder, const std::string& collection, int jobs) {
  folder.write("contsusc.txt", controlFile("mixed", "run"));
  folder.write("mixed.txt", collection);
  RunResult run = runBatch(folder.path(), {"--jobs", std::to_string(jobs)});
  EXPECT_EQ(run.status, 0) << run.errors;
  return folder.read("solrun.txt");
}

TEST(Jobs, EveryJobCountLeavesTheFilesOfOneThread) {
  const std::string collection = mixedCollection();
  ScratchFolder single;
  runIn(single, collection, 1);
  for (int jobs : {2, 16}) {
    SCOPED_TRACE("--jobs " + std::to_string(jobs));
    ScratchFolder several;
    runIn(several, collection, jobs);
    int status = 0;
    std::string differences = compareFolders(several.path(), single.path(), &status);
    EXPECT_EQ(status, 0) << differences;
  }
}

TEST(Jobs, BadJobCountsAreRefusedBeforeAnythingIsWritten) {
  for (const char* arguments : {"--jobs 0", "--jobs", "--jobs x", "--jobs -2", "--jobs=1025",
                                "--jobs 3x", "-j 99999999999999999999"}) {
    SCOPED_TRACE(arguments);
    ScratchFolder folder;
    folder.write("contsusc.txt", controlFile("mixed", "run"));
    folder.write("mixed.txt", std::string(81, '0') + "\r\n");
    const auto before = folder.files();
    RunResult run = runBatch(folder.path(), words(arguments));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("--jobs"), std::string::npos) << run.errors;
    EXPECT_EQ(folder.files(), before);
  }
}

// The complete records of a result file: puzzle line and solution line.
std::vector<std::pair<std::string, std::string>> records(const std::string& result) {
  // A record cut short by a kill does not count.
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const RecordText& record : readRecords(result)) {
    pairs.push_back({record.puzzle + record.code, record.solution});
  }
  return pairs;
}

long controlPosition(const std::string& control) {
  return savedControlNumbers(control, "mixed", "run").position;
}

TEST(Jobs, KilledAndResumedUnderEightJobsEachPuzzleGetsTheRecordOfOneThread) {
  const unsigned seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  std::mt19937 random(seed);

  // One thread's records, by puzzle.
  const std::string collection = mixedCollection();
  ScratchFolder single;
  const auto reference = records(runIn(single, collection, 1));
  // How long an undisturbed run of eight jobs takes only sets the range of
  // the delays (a quarter of it, so that most runs are killed); it is never
  // asserted.
  ScratchFolder timing;
  const Clock::time_point start = Clock::now();
  runIn(timing, collection, 8);
  const Clock::duration whole = (Clock::now() - start) / 4;
  std::map<std::string, std::string> expected;
  for (const auto& [record, solution] : reference) expected[record] = solution;
  const std::vector<std::string> prepared = splitLines(single.read("mixed.txt"));

  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mixed", "run"));
  folder.write("mixed.txt", collection);
  std::map<std::string, int> recorded;  // puzzle record line -> runs that wrote it
  std::set<std::string> cutShort;       // puzzles a kill stopped while they were committed
  int kills = 0;
  bool ended = false;
  // The last start runs to its end, so that the batch ends however slow or
  // loaded the machine is.
  constexpr int kMostStarts = 300;
  for (int run = 0; run < kMostStarts && !ended && !HasFailure(); ++run) {
    std::uniform_int_distribution<int64_t> pick(
        0, std::chrono::duration_cast<std::chrono::microseconds>(whole).count());
    std::optional<Clock::duration> delay;
    if (run + 1 < kMostStarts) delay = std::chrono::microseconds(pick(random));
    const long positionBefore = controlPosition(folder.read("contsusc.txt"));
    int status = 0;
    ended = runStoppedAfter(folder.path(), {"--jobs", "8"}, delay, SIGKILL, &status);
    SCOPED_TRACE("run " + std::to_string(run) + (ended ? " ended by itself" : " killed"));
    if (ended) {
      EXPECT_EQ(status, 0);
    }
    const std::string result = folder.has("solrun.txt") ? folder.read("solrun.txt") : "";
    fs::remove(folder.path() / "solrun.txt");  // so that no record counts twice
    std::set<std::string> thisRun;
    for (const auto& [record, solution] : records(result)) {
      ++recorded[record];
      thisRun.insert(record.substr(0, 81));
      EXPECT_EQ(solution, expected[record]) << record;
    }
    if (ended) break;
    ++kills;
    // Killed after the end of the batch reset the control file: done.
    const ControlNumbers control = savedControlNumbers(folder.read("contsusc.txt"), "mixed", "run");
    if (control.position == 1 && control.count == 0 &&
        recorded.size() + cutShort.size() == expected.size()) {
      ended = true;
      break;
    }
    // Position p saved means puzzle p - 1 was taken; without its record in
    // this run, the kill came before it was committed and it stays skipped.
    const long position = controlPosition(folder.read("contsusc.txt"));
    EXPECT_GE(position, 1);
    if (position != positionBefore && position >= 2 &&
        static_cast<size_t>(position - 1) < prepared.size()) {
      const std::string& taken = prepared[static_cast<size_t>(position - 2)];
      if (thisRun.count(taken) == 0) cutShort.insert(taken);
    }
  }
  EXPECT_TRUE(ended) << "the batch never ended";
  RecordProperty("kills", kills);

  for (const auto& [record, runs] : recorded) EXPECT_EQ(runs, 1) << record << " recorded again";
  for (const auto& [record, solution] : expected) {
    const std::string puzzle = record.substr(0, 81);
    EXPECT_EQ(recorded.count(record) + cutShort.count(puzzle), 1u)
        << puzzle << (recorded.count(record) ? " recorded and cut short" : " never taken");
  }
  EXPECT_LE(cutShort.size(), static_cast<size_t>(kills));
}

}  // namespace
}  // namespace sudoku::testing
