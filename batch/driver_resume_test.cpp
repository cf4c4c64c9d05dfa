// What a start makes of a folder that a stop left: records and reports the
// disk lost before the saved position are made again in their places, a
// control file the disk lost comes back from its copy, and a position set
// back by hand never cuts a record.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "batch/driver.h"
#include "files/file_error.h"
#include "platform/refusal.h"
#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/test_data.h"
#include "tests/test_session.h"

namespace sudoku {
namespace {

const std::string kControl = testing::controlFile("coll", "run");

std::string collection() {
  return testing::collectionText(testing::dataPuzzles("easy50_oneline.txt", 8));
}

// Keeps what the start said it repaired.
struct RepairSeen : BatchObserver {
  void startRepaired(const StartRepair& repair) override { seen = repair; }
  StartRepair seen;
};

// Runs the batch with no sync of its own but at its start and end, so that
// nothing a test takes from the folder was trusted by a sync meanwhile; the
// message of the FileError or the Refusal that stopped it, or "".
std::string runIn(testing::TestSession& t, BatchObserver* observer = nullptr,
                  std::chrono::milliseconds syncInterval = std::chrono::hours(24)) {
  try {
    BatchDriver driver(t.session);
    driver.setSyncInterval(syncInterval);
    if (observer) driver.setObserver(observer);
    driver.run();
  } catch (const FileError& error) {
    return error.what();
  } catch (const Refusal& error) {
    return error.what();
  }
  return "";
}

std::map<std::string, std::string> uninterrupted() {
  testing::TestSession t;
  t.scratch.write("contsusc.txt", kControl);
  t.scratch.write("coll.txt", collection());
  EXPECT_EQ(runIn(t), "");
  return t.scratch.files();
}

// The byte offsets of the records of a result file, and its end.
std::vector<size_t> recordStarts(const std::string& result) {
  std::vector<size_t> starts;
  size_t at = 0;
  for (int line = 0; at < result.size(); ++line) {
    if (line >= 3 && line % 2 == 1) starts.push_back(at);
    at = result.find('\n', at) + 1;
    if (at == 0) break;
  }
  starts.push_back(result.size());
  return starts;
}

// A batch to be killed, by the next run in `folder`, during its sixth
// puzzle: the control file at position 7, the records of puzzles 1 to 5 and
// their reports whole.
void putStoppedBatch(MemoryFolder& folder) {
  folder.write("contsusc.txt", kControl);
  folder.write("coll.txt", collection());
  // The call that writes the sixth record: the first after its report.
  int calls = 0;
  for (int k = 1; calls == 0; ++k) {
    testing::TestSession t;
    t.scratch.write("contsusc.txt", kControl);
    t.scratch.write("coll.txt", collection());
    t.scratch.dieAt(k);
    runIn(t);
    if (t.scratch.has("run6.txt") && !t.scratch.read("run6.txt").empty()) calls = k;
  }
  folder.dieAt(calls);
}

struct Damage {
  const char* name;
  // What the power cut did to the folder of the stopped batch (records 1 to
  // 5 whole, position 7).
  std::function<void(MemoryFolder&)> apply;
  uint64_t firstSolvedAgain;  // 0: none
};

void PrintTo(const Damage& d, std::ostream* out) { *out << d.name; }

void cutResultTo(MemoryFolder& folder, size_t records, size_t extra = 0) {
  const std::string result = folder.read("solrun.txt");
  folder.write("solrun.txt", result.substr(0, recordStarts(result).at(records) + extra));
}

class LostBeforeThePosition : public ::testing::TestWithParam<Damage> {};

TEST_P(LostBeforeThePosition, IsSolvedAgainInItsPlace) {
  const Damage& damage = GetParam();
  const std::map<std::string, std::string> expected = uninterrupted();
  testing::TestSession t;
  putStoppedBatch(t.scratch);
  runIn(t);
  t.scratch.revive();
  ASSERT_EQ(testing::splitLines(t.scratch.read("contsusc.txt")).at(6), " 7");
  ASSERT_EQ(recordStarts(t.scratch.read("solrun.txt")).size(), 6u);  // five records and the end
  damage.apply(t.scratch);

  RepairSeen repair;
  ASSERT_EQ(runIn(t, &repair), "");
  EXPECT_EQ(repair.seen.from, damage.firstSolvedAgain);
  EXPECT_EQ(repair.seen.to, damage.firstSolvedAgain == 0 ? 0u : 5u);
  EXPECT_EQ(repair.seen.cutShort, 6u);
  EXPECT_EQ(repair.seen.cutShortReport, "run6.txt");
  // Every file of the uninterrupted batch but the sixth puzzle's record.
  const std::string& result = expected.at("solrun.txt");
  const std::vector<size_t> starts = recordStarts(result);
  EXPECT_EQ(t.scratch.read("solrun.txt"), result.substr(0, starts[5]) + result.substr(starts[6]));
  for (const auto& [name, content] : expected) {
    if (name == "solrun.txt" || name == "run6.txt") continue;
    EXPECT_EQ(t.scratch.read(name), content) << name;
  }
  for (const auto& [name, content] : t.scratch.files()) {
    EXPECT_TRUE(expected.count(name)) << "an extra file " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LostBeforeThePosition,
    ::testing::Values(
        Damage{"NothingLost", [](MemoryFolder&) {}, 0},
        Damage{"LastTwoRecordsMissing", [](MemoryFolder& f) { cutResultTo(f, 3); }, 4},
        Damage{"LastRecordCutInHalf", [](MemoryFolder& f) { cutResultTo(f, 4, 90); }, 5},
        Damage{"ResultFileEndsInNulBytes",
               [](MemoryFolder& f) {
                 const std::string result = f.read("solrun.txt");
                 const size_t from = recordStarts(result).at(3) + 20;
                 f.write("solrun.txt",
                         result.substr(0, from) + std::string(result.size() - from, '\0'));
               },
               4},
        Damage{"AReportEmpty", [](MemoryFolder& f) { f.write("run3.txt", ""); }, 3},
        Damage{"AReportCutShort",
               [](MemoryFolder& f) {
                 const std::string report = f.read("run2.txt");
                 f.write("run2.txt", report.substr(0, report.size() - 30));
               },
               2},
        Damage{"AReportMissing", [](MemoryFolder& f) { f.remove("run4.txt"); }, 4},
        Damage{"AReportEndsInNulBytes",
               [](MemoryFolder& f) {
                 std::string report = f.read("run1.txt");
                 std::fill(report.end() - 12, report.end(), '\0');
                 f.write("run1.txt", report);
               },
               1}),
    [](const auto& info) { return std::string(info.param.name); });

struct BrokenControl {
  const char* name;
  std::string control;  // what the power cut left of the control file
  std::string broken;   // how the start says it found it
};

void PrintTo(const BrokenControl& c, std::ostream* out) { *out << c.name; }

class BrokenControlFile : public ::testing::TestWithParam<BrokenControl> {};

TEST_P(BrokenControlFile, IsRestoredFromItsCopyAndTheBatchGoesOn) {
  const BrokenControl& c = GetParam();
  testing::TestSession t;
  putStoppedBatch(t.scratch);
  runIn(t);
  t.scratch.revive();
  ASSERT_TRUE(t.scratch.has("contsusc.txt.copy"));
  t.scratch.write("contsusc.txt", c.control);

  RepairSeen repair;
  ASSERT_EQ(runIn(t, &repair), "");
  EXPECT_TRUE(repair.seen.restored);
  EXPECT_EQ(repair.seen.broken, c.broken);
  // The copy was saved before the first puzzle: every puzzle is solved.
  EXPECT_EQ(t.scratch.files(), uninterrupted());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenControlFile,
    ::testing::Values(BrokenControl{"Empty", "", "empty"},
                      BrokenControl{"NulBytes", std::string(41, '\0'), "filled with NUL bytes"},
                      BrokenControl{"CutShort", kControl.substr(0, 12), "cut short"},
                      BrokenControl{"LastLineNulBytes",
                                    kControl.substr(0, kControl.size() - 3) + std::string(3, '\0'),
                                    "filled with NUL bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrokenControlFile, OfTheUsersOwnIsRefusedEvenWithACopyThere) {
  testing::TestSession t;
  putStoppedBatch(t.scratch);
  runIn(t);
  t.scratch.revive();
  t.scratch.write("contsusc.txt", testing::controlFileWith(kControl, 7, "7x"));
  const std::map<std::string, std::string> before = t.scratch.files();
  EXPECT_NE(runIn(t).find("line 7"), std::string::npos);
  EXPECT_EQ(t.scratch.files(), before);
}

// A finished batch whose control file the user then changes on lines 5, 7
// and 9.
std::map<std::string, std::string> finishedAndEdited(testing::TestSession& t,
                                                     const std::string& report,
                                                     const std::string& position,
                                                     const std::string& count) {
  t.scratch.write("contsusc.txt", kControl);
  t.scratch.write("coll.txt", collection());
  EXPECT_EQ(runIn(t), "");
  t.scratch.write("contsusc.txt", testing::controlFile("coll", "run", report, position, count));
  return t.scratch.files();
}

TEST(HandEditedPosition, SetBackOnAFinishedBatchIsRefusedAndCutsNothing) {
  testing::TestSession t;
  const std::map<std::string, std::string> before = finishedAndEdited(t, "3", "3", "6");
  const std::string message = runIn(t);
  EXPECT_NE(message.find("line 7 (3) is not where this batch stopped: solrun.txt already holds "
                         "the records up to puzzle 8"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("set line 7 to 9 and line 5 to 9"), std::string::npos) << message;
  EXPECT_NE(message.find("mkdir redo3 && sed -n 3,5p coll.txt"), std::string::npos) << message;
  EXPECT_EQ(t.scratch.files(), before);
}

// The command to solve them again is pasted as it stands: it names the
// program as it was started and quotes the collection's name.
TEST(HandEditedPosition, TheCommandOfTheRefusalNamesTheProgramAsStarted) {
  testing::TestSession t;
  t.scratch.write("contsusc.txt", testing::controlFile("my coll", "run"));
  t.scratch.write("my coll.txt", collection());
  ASSERT_EQ(runIn(t), "");
  t.scratch.write("contsusc.txt", testing::controlFile("my coll", "run", "3", "3", "6"));
  std::string message;
  try {
    BatchDriver driver(t.session);
    driver.setProgram("'/my bin/sb'");
    driver.run();
  } catch (const Refusal& error) {
    message = error.what();
  }
  EXPECT_NE(message.find("mkdir redo3 && sed -n 3,5p 'my coll.txt' | (cd redo3 && '/my bin/sb' "
                         "--new - --name redo --run)"),
            std::string::npos)
      << message;
}

TEST(HandEditedPosition, SetBackOnAStoppedBatchIsRefusedAndCutsNothing) {
  testing::TestSession t;
  putStoppedBatch(t.scratch);
  // Synced after every puzzle, the copy is that of a puzzle past line 7's.
  runIn(t, nullptr, std::chrono::milliseconds(0));
  t.scratch.revive();
  // Line 7 alone set back: its reports would be written over too.
  t.scratch.write("contsusc.txt", testing::controlFile("coll", "run", " 7", "3", " 9"));
  const std::map<std::string, std::string> before = t.scratch.files();
  EXPECT_NE(runIn(t).find("line 7 (3) is not where this batch stopped"), std::string::npos);
  EXPECT_EQ(t.scratch.files(), before);
}

TEST(HandEditedPosition, SetBackWithLineFiveOnAFinishedBatchIsRefusedUnlessItsRecordsComeAgain) {
  // Lines 5 and 7 set back together, the count past the last record: the
  // records from line 7 on are made again as they are, and nothing is lost.
  testing::TestSession t;
  const std::map<std::string, std::string> expected = uninterrupted();
  finishedAndEdited(t, "3", "3", "9");
  ASSERT_EQ(runIn(t), "");
  EXPECT_EQ(t.scratch.files(), expected);
  // Line 7 alone set back: reports 1 and 2 would be written over.
  testing::TestSession alone;
  const std::map<std::string, std::string> before = finishedAndEdited(alone, "1", "3", "9");
  EXPECT_NE(runIn(alone).find("line 7 (3) is not where this batch stopped"), std::string::npos);
  EXPECT_EQ(alone.scratch.files(), before);
}

TEST(HandEditedPosition, PastTheCountEndsTheBatchAtOnceClaimingNoStop) {
  testing::TestSession t;
  const std::map<std::string, std::string> before = finishedAndEdited(t, "30", "30", "20");
  RepairSeen repair;
  repair.seen.cutShort = 99;
  ASSERT_EQ(runIn(t, &repair), "");
  EXPECT_EQ(repair.seen.cutShort, 0u);  // no puzzle was in progress
  EXPECT_EQ(repair.seen.from, 0u);
  EXPECT_EQ(t.scratch.read("solrun.txt"), before.at("solrun.txt"));
}

}  // namespace
}  // namespace sudoku
