// Whole batches in a folder in memory with a fault at every write the batch
// makes: a failed write must stop the batch with an error that names the file
// and the reason, keep the control file whole and the user's collection
// somewhere, and the next start must finish the batch. Short writes must
// change nothing at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "batch/driver.h"
#include "files/file_error.h"
#include "platform/refusal.h"
#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/easy_puzzles.h"
#include "tests/test_session.h"

namespace sudoku {
namespace {

const std::string kCollection =
    testing::kEasyPuzzles[0] +
    // a line the preparation drops, so that the collection is rewritten and kept in .bak
    "\r\nnot a puzzle\r\n" + testing::kEasyPuzzles[1] + "\r\n" + testing::kEasyPuzzles[2] + "\r\n";
const std::string kControl = testing::controlFile("coll", "run");

void putBatch(MemoryFolder& folder) {
  folder.write("contsusc.txt", kControl);
  folder.write("coll.txt", kCollection);
}

// Runs the batch with `jobs`; the message of the FileError or the Refusal
// that stopped it, or "".
std::string runBatchIn(testing::TestSession& t, int jobs = 1) {
  try {
    BatchDriver(t.session, jobs).run();
  } catch (const FileError& error) {
    return error.what();
  } catch (const Refusal& error) {
    return error.what();
  }
  return "";
}

// With one job and with puzzles solved ahead, whose files the batch thread
// writes.
class BatchFaultsWithJobs : public ::testing::TestWithParam<int> {};

TEST_P(BatchFaultsWithJobs, EveryFailedWriteStopsCleanlyAndTheNextStartFinishes) {
  const int jobs = GetParam();
  testing::TestSession clean;
  putBatch(clean.scratch);
  ASSERT_EQ(runBatchIn(clean, jobs), "");
  const int writes = clean.scratch.writeCalls();
  ASSERT_GT(writes, 10);
  const std::string records = clean.scratch.read("solrun.txt");

  for (int k = 1; k <= writes; ++k) {
    SCOPED_TRACE("write " + std::to_string(k) + " of " + std::to_string(writes));
    testing::TestSession t;
    putBatch(t.scratch);
    t.scratch.failWrite(k, ENOSPC);
    std::string message = runBatchIn(t, jobs);
    ASSERT_NE(message.find("': No space left on device"), std::string::npos) << message;
    EXPECT_EQ(message.rfind("cannot write '", 0), 0u) << message;
    EXPECT_EQ(testing::controlFileFault(t.scratch.read("contsusc.txt"), "coll", "run"), "");
    EXPECT_TRUE(t.scratch.read("coll.txt") == kCollection ||
                t.scratch.read("coll.bak") == kCollection)
        << "the user's collection is lost";
    EXPECT_EQ(t.keyboard.keysRead, 0);
    // The failure takes every temporary of the program's with it.
    for (const auto& [name, file] : t.scratch.files()) EXPECT_FALSE(name.ends_with(".tmp")) << name;

    // Started again, the batch runs to its end; the records it writes are
    // those of the clean run, less the puzzles skipped or lost with the stop.
    t.screen = Screen();
    ASSERT_EQ(runBatchIn(t, jobs), "");
    EXPECT_EQ(t.keyboard.keysRead, 1);
    EXPECT_EQ(t.scratch.read("contsusc.txt"), kControl);
    std::vector<std::string> lines = testing::splitLines(t.scratch.read("solrun.txt"));
    ASSERT_GE(lines.size(), 3u);
    for (size_t i = 3; i < lines.size(); ++i) {
      EXPECT_NE(records.find(lines[i] + "\r\n"), std::string::npos) << lines[i];
    }
  }
}

TEST_P(BatchFaultsWithJobs, ShortWritesChangeNoByte) {
  const int jobs = GetParam();
  testing::TestSession clean;
  putBatch(clean.scratch);
  ASSERT_EQ(runBatchIn(clean, jobs), "");
  const int writes = clean.scratch.writeCalls();
  for (int k = 1; k <= writes; ++k) {
    SCOPED_TRACE("write " + std::to_string(k));
    testing::TestSession t;
    putBatch(t.scratch);
    t.scratch.shortWrite(k, 1);
    ASSERT_EQ(runBatchIn(t, jobs), "");
    EXPECT_EQ(t.scratch.files(), clean.scratch.files());
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, BatchFaultsWithJobs, ::testing::Values(1, 3));

// A fault of one kind at the `nth` call from now.
struct Fault {
  const char* name;
  void (*inject)(MemoryFolder& folder, int nth);
};

const Fault kFaults[] = {
    {"no write permission", [](MemoryFolder& f, int nth) { f.failOpen(nth, EACCES); }},
    {"name too long", [](MemoryFolder& f, int nth) { f.failOpen(nth, ENAMETOOLONG); }},
    {"full disk", [](MemoryFolder& f, int nth) { f.failWrite(nth, ENOSPC); }},
    {"I/O error", [](MemoryFolder& f, int nth) { f.failWrite(nth, EIO); }},
    {"killed", [](MemoryFolder& f, int nth) { f.dieAt(nth); }},
};

void copyFolder(const MemoryFolder& from, MemoryFolder& to) {
  for (const auto& [name, content] : from.files()) to.write(name, content);
}

TEST(BatchFaults, AStartThatFailsBeforeItsFirstPuzzleKeepsTheEarlierResults) {
  // A finished batch, then the user's new version of the collection.
  testing::TestSession finished;
  putBatch(finished.scratch);
  ASSERT_EQ(runBatchIn(finished), "");
  finished.scratch.write("coll.txt", kCollection);
  const std::string results = finished.scratch.read("solrun.txt");
  ASSERT_GT(results.size(), 200u);
  testing::TestSession again;
  copyFolder(finished.scratch, again.scratch);
  ASSERT_EQ(runBatchIn(again), "");
  const int calls = again.scratch.calls();

  int checked = 0;
  for (const Fault& fault : kFaults) {
    for (int k = 1; k <= calls; ++k) {
      SCOPED_TRACE(std::string(fault.name) + " at call " + std::to_string(k));
      testing::TestSession t;
      copyFolder(finished.scratch, t.scratch);
      fault.inject(t.scratch, k);
      std::string message = runBatchIn(t);
      std::vector<std::string> control = testing::splitLines(t.scratch.read("contsusc.txt"));
      ASSERT_EQ(control.size(), 10u);
      // Once the first cycle saved its position, the new batch has begun.
      // Its result file's header is written beside the earlier results and
      // renamed over them only once the control file's new version is
      // written too: a failure at either keeps them. (Only the rename of the
      // control file could still fail in between, and no fault here does.)
      if (message.empty() || control[6] != "1") continue;
      ++checked;
      EXPECT_EQ(t.scratch.read("solrun.txt"), results) << message;
      // A failure leaves no copy of the collection behind in the scratch
      // files (a kill cannot help it).
      if (std::string(fault.name) != "killed") {
        EXPECT_EQ(t.scratch.read("buffer.txt"), "") << message;
        EXPECT_EQ(t.scratch.read("test.txt"), "") << message;
        EXPECT_FALSE(t.scratch.exists("solrun.txt.tmp")) << message;
        EXPECT_FALSE(t.scratch.exists("contsusc.txt.tmp")) << message;
      }
    }
  }
  EXPECT_GT(checked, 20);
}

// Every way a record can end: solved, given up by the crusher stage (cell
// (1, 9) can hold nothing), fewer than 17 clues.
const std::string kEveryEnding =
    kCollection +
    "123456780000000009000000000000000000900000000000000000000000000000000000456789123\r\n"
    "100000000000000000000000000000000000000000000000000000000000000000000000000000002\r\n";

// The reports of the output "run" in `files` by their number: "nrun4.txt" is 4.
std::map<int, std::string> reportsByNumber(const std::map<std::string, std::string>& files) {
  std::map<int, std::string> reports;
  for (const auto& entry : files) {
    const std::string& name = entry.first;
    size_t run = name.find("run");
    std::string prefix = name.substr(0, run == std::string::npos ? 0 : run);
    if (run == std::string::npos ||
        !(prefix.empty() || prefix == "n" || prefix == "k" || prefix == "s" || prefix == "sk"))
      continue;
    std::string digits = name.substr(run + 3);
    if (digits.size() <= 4 || digits.substr(digits.size() - 4) != ".txt") continue;
    digits.resize(digits.size() - 4);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    reports[std::stoi(digits)] = name;
  }
  return reports;
}

// The whole records of a result file, each its two lines.
std::vector<std::string> wholeRecords(const std::string& results) {
  std::vector<std::string> records;
  std::vector<std::string> lines = testing::splitLines(results);
  bool cut = results.size() < 2 || results.substr(results.size() - 2) != "\r\n";
  if (cut && !lines.empty()) lines.pop_back();
  for (size_t i = 3; i + 1 < lines.size(); i += 2)
    records.push_back(lines[i] + "\n" + lines[i + 1]);
  return records;
}

// A stop at any call the batch makes (a kill, a full disk, an I/O error, a
// permission taken away), then a start that finishes the batch: after each,
// every record has the whole report of the clean run, and a report without
// its record is only that of the puzzle cut short, the one before the
// position the control file holds.
class EveryRecordWithJobs : public ::testing::TestWithParam<int> {};

TEST_P(EveryRecordWithJobs, AStopAtAnyCallLeavesEveryRecordWithItsWholeReport) {
  const int jobs = GetParam();
  testing::TestSession clean;
  clean.scratch.write("contsusc.txt", kControl);
  clean.scratch.write("coll.txt", kEveryEnding);
  ASSERT_EQ(runBatchIn(clean, jobs), "");
  const std::map<std::string, std::string> cleanFiles = clean.scratch.files();
  const std::vector<std::string> cleanRecords = wholeRecords(clean.scratch.read("solrun.txt"));
  const std::map<int, std::string> cleanReports = reportsByNumber(cleanFiles);
  ASSERT_EQ(cleanRecords.size(), 5u);
  ASSERT_EQ(cleanReports.size(), 5u);
  const int calls = clean.scratch.calls();

  auto check = [&](const MemoryFolder& folder, int cutShort) {
    std::map<std::string, std::string> files = folder.files();
    std::set<int> recorded;
    for (const std::string& record : wholeRecords(folder.read("solrun.txt"))) {
      auto found = std::find(cleanRecords.begin(), cleanRecords.end(), record);
      ASSERT_NE(found, cleanRecords.end()) << record;
      const int number = static_cast<int>(found - cleanRecords.begin()) + 1;
      recorded.insert(number);
      const std::string& report = cleanReports.at(number);
      EXPECT_EQ(files[report], cleanFiles.at(report)) << "the report of record " << number;
    }
    for (const auto& [number, name] : reportsByNumber(files)) {
      if (recorded.count(number) == 0) {
        EXPECT_EQ(number, cutShort) << name << " has no record";
      }
    }
  };

  for (const Fault& fault : kFaults) {
    for (int k = 1; k <= calls; ++k) {
      SCOPED_TRACE(std::string(fault.name) + " at call " + std::to_string(k) + " of " +
                   std::to_string(calls));
      testing::TestSession t;
      t.scratch.write("contsusc.txt", kControl);
      t.scratch.write("coll.txt", kEveryEnding);
      fault.inject(t.scratch, k);
      std::string message = runBatchIn(t, jobs);
      std::vector<std::string> control = testing::splitLines(t.scratch.read("contsusc.txt"));
      ASSERT_EQ(control.size(), 10u);
      const int cutShort = message.empty() ? 0 : std::stoi(control[4]) - 1;
      check(t.scratch, cutShort);
      t.scratch.revive();
      t.screen = Screen();
      ASSERT_EQ(runBatchIn(t, jobs), "");
      check(t.scratch, cutShort);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, EveryRecordWithJobs, ::testing::Values(1, 4));

TEST(BatchFaults, AFolderThatFillsUpStopsWithTheFileNamed) {
  // From a folder too small for the preparation to one that nearly holds
  // the whole batch, in steps of a few hundred bytes.
  testing::TestSession clean;
  putBatch(clean.scratch);
  ASSERT_EQ(runBatchIn(clean), "");
  int stops = 0;
  uint64_t peak = 0;
  for (const auto& entry : clean.scratch.files()) peak += entry.second.size();
  for (uint64_t capacity = kCollection.size() + kControl.size(); capacity < peak; capacity += 317) {
    SCOPED_TRACE("capacity " + std::to_string(capacity));
    testing::TestSession t;
    putBatch(t.scratch);
    t.scratch.setCapacity(capacity);
    std::string message = runBatchIn(t);
    if (message.empty()) continue;  // the files of the batch fitted
    ++stops;
    EXPECT_NE(message.find("': No space left on device"), std::string::npos) << message;
    EXPECT_EQ(testing::controlFileFault(t.scratch.read("contsusc.txt"), "coll", "run"), "");
    EXPECT_TRUE(t.scratch.read("coll.txt") == kCollection ||
                t.scratch.read("coll.bak") == kCollection);
  }
  EXPECT_GT(stops, 3);
}

// Edits the control file after the first puzzle, as a user may during a run.
class EditAfterFirstPuzzle : public BatchObserver {
 public:
  EditAfterFirstPuzzle(MemoryFolder& folder, std::string control)
      : folder_(folder), control_(std::move(control)) {}
  void puzzleFinished(const FinishedPuzzle&) override {
    if (!control_.empty()) folder_.write("contsusc.txt", control_);
    control_.clear();
  }

 private:
  MemoryFolder& folder_;
  std::string control_;
};

// The cycles after the first take the names of the version the batch saved
// on trust; a version written by someone else is checked again.
TEST(BatchFaults, AControlFileEditedDuringTheRunIsCheckedAgain) {
  for (int jobs : {1, 3}) {
    SCOPED_TRACE("jobs " + std::to_string(jobs));
    testing::TestSession t;
    putBatch(t.scratch);
    // The first puzzle done: report 2 and position 3 are next.
    std::string edited = testing::controlFileWith(kControl, 1, "test");
    edited = testing::controlFileWith(edited, 5, "2");
    edited = testing::controlFileWith(edited, 7, "3");
    EditAfterFirstPuzzle edit(t.scratch, edited);
    BatchDriver driver(t.session, jobs);
    driver.setObserver(&edit);
    std::string message;
    try {
      driver.run();
    } catch (const Refusal& error) {
      message = error.what();
    }
    EXPECT_NE(message.find("would be the work file"), std::string::npos) << message;
    EXPECT_EQ(t.scratch.read("contsusc.txt"), edited);
  }
}

}  // namespace
}  // namespace sudoku
