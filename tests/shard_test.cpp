// A collection split by --shards and put together by --merge: the merged
// result file and the shards' reports are those of a single batch, whatever
// runs the shards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "report/result_file_reader.h"
#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/program_run.h"
#include "tests/result_records.h"
#include "tests/test_data.h"
#include "tests/test_seed.h"
#include "text/escape.h"

namespace sudoku::testing {
namespace {

namespace fs = std::filesystem;

// Copies the reports (and the result file) of `from` into `into`.
void copyOutputs(const fs::path& from, const fs::path& into) {
  for (const auto& entry : fs::directory_iterator(from)) {
    const std::string name = entry.path().filename().string();
    const bool output = name.rfind("run", 0) == 0 || name.rfind("nrun", 0) == 0 ||
                        name.rfind("krun", 0) == 0 || name.rfind("srun", 0) == 0 ||
                        name == "solrun.txt";
    if (output) fs::copy_file(entry.path(), into / name, fs::copy_options::overwrite_existing);
  }
}

// Duplicates and a puzzle with too few clues, so that preparation and every
// kind of record take part.
std::string mixedCollection() {
  return collectionText(dataPuzzles("easy50_oneline.txt", 20)) +
         collectionText(dataPuzzles("top95.txt", 10)) +
         collectionText(dataPuzzles("easy50_oneline.txt", 3)) + std::string(81, '0') + "\r\n";
}

class Shards : public ::testing::Test {
 protected:
  void SetUp() override {
    single.write("contsusc.txt", controlFile("mixed", "run"));
    single.write("mixed.txt", mixedCollection());
    work.write("contsusc.txt", controlFile("mixed", "run"));
    work.write("mixed.txt", mixedCollection());
  }

  // The merged folder (every shard's reports and the merged result file)
  // against the single batch's outputs.
  void expectOneBatch() {
    ASSERT_EQ(runBatch(single.path(), {"--jobs", "1"}).status, 0);
    ScratchFolder merged, expected;
    for (const auto& entry : fs::directory_iterator(shards())) {
      if (entry.is_directory()) copyOutputs(entry.path(), merged.path());
    }
    fs::copy_file(shards() / "solrun.txt", merged.path() / "solrun.txt",
                  fs::copy_options::overwrite_existing);
    copyOutputs(single.path(), expected.path());
    int status = 0;
    std::string differences = compareFolders(merged.path(), expected.path(), &status);
    EXPECT_EQ(status, 0) << differences;
    EXPECT_EQ(work.read("shards/solrun.txt"), single.read("solrun.txt"));
  }

  fs::path shards() const { return work.path() / "shards"; }

  // Makes `count` shards and runs each to its end.
  void makeAndRunShards(int count) {
    RunResult made = runBatch(work.path(), {"--shards", std::to_string(count), "shards"});
    ASSERT_EQ(made.status, 0) << made.errors;
    for (int k = 1; k <= count; ++k) {
      RunResult run = runBatch(shards() / ("shard-" + std::to_string(k)), {"--jobs", "1"});
      ASSERT_EQ(run.status, 0) << run.errors;
    }
  }

  // The bytes of every file of `folder`, its subfolders' included.
  static std::map<std::string, std::string> tree(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      files[fs::relative(entry.path(), folder).string()] =
          std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  }

  ScratchFolder single, work;
};

TEST_F(Shards, MergedRecordsAndReportsEqualThoseOfOneBatch) {
  RunResult made = runBatch(work.path(), {"--shards", "4", "shards"});
  ASSERT_EQ(made.status, 0) << made.errors;
  EXPECT_NE(made.output.find("--merge shards"), std::string::npos) << made.output;
  // The batch folder is only read: no backup, the collection as it was.
  EXPECT_EQ(work.read("mixed.txt"), mixedCollection());
  EXPECT_FALSE(work.has("mixed.bak"));

  // Every shard not yet ended: the merge names each one and writes nothing.
  RunResult early = runBatch(work.path(), {"--merge", "shards"});
  EXPECT_EQ(early.status, 2);
  EXPECT_NE(early.errors.find("not every shard has ended: shard-1: not started; shard-2: not "
                              "started; shard-3: not started; shard-4: not started"),
            std::string::npos)
      << early.errors;
  EXPECT_FALSE(fs::exists(shards() / "solrun.txt"));

  for (int k = 1; k <= 4; ++k) {
    ASSERT_EQ(runBatch(shards() / ("shard-" + std::to_string(k)), {"--jobs", "2"}).status, 0);
  }
  // A shard's result file that lost the end of its last record is named.
  const std::string whole = work.read("shards/shard-2/solrun.txt");
  work.write("shards/shard-2/solrun.txt", whole.substr(0, whole.size() - 30));
  RunResult cut = runBatch(work.path(), {"--merge", "shards"});
  EXPECT_EQ(cut.status, 2);
  EXPECT_NE(cut.errors.find("shard-2/solrun.txt': holds 7 whole records; its shard has 8"),
            std::string::npos)
      << cut.errors;
  EXPECT_FALSE(fs::exists(shards() / "solrun.txt"));
  work.write("shards/shard-2/solrun.txt", whole);
  // Nor is one read through a link in its place.
  ScratchFolder elsewhere;
  elsewhere.write("solrun.txt", whole);
  fs::remove(shards() / "shard-2" / "solrun.txt");
  fs::create_symlink(elsewhere.path() / "solrun.txt", shards() / "shard-2" / "solrun.txt");
  RunResult linked = runBatch(work.path(), {"--merge", "shards"});
  EXPECT_EQ(linked.status, 2);
  EXPECT_NE(linked.errors.find("shard-2/solrun.txt': it is a symbolic link"), std::string::npos)
      << linked.errors;
  EXPECT_FALSE(fs::exists(shards() / "solrun.txt"));
  fs::remove(shards() / "shard-2" / "solrun.txt");
  work.write("shards/shard-2/solrun.txt", whole);

  RunResult merged = runBatch(work.path(), {"--merge", "shards"});
  ASSERT_EQ(merged.status, 0) << merged.errors;
  EXPECT_NE(merged.output.find("shards/shard-1 to shards/shard-4"), std::string::npos)
      << merged.output;
  expectOneBatch();
  // The account of a batch's end: the records per class and the kinds of n.
  const ClassCounts classes = recordsPerClass(single.read("solrun.txt"));
  std::string perClass = "31 records in shards/solrun.txt:";
  for (int k = 0; k < kClassCount; ++k) {
    perClass += std::string(k > 0 ? ", " : " ") + std::string(className(k)) + " " +
                std::to_string(classes[static_cast<size_t>(k)]);
  }
  EXPECT_NE(merged.output.find(perClass), std::string::npos) << perClass << "\n" << merged.output;
  EXPECT_NE(merged.output.find("1 puzzle has more than one solution: record 31"), std::string::npos)
      << merged.output;

  // A merge never writes over a result file unless asked to.
  RunResult again = runBatch(work.path(), {"--merge", "shards"});
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.errors.find("--merge --force"), std::string::npos) << again.errors;
  EXPECT_EQ(runBatch(work.path(), {"--merge", "shards", "--force"}).status, 0);
  EXPECT_EQ(work.read("shards/solrun.txt"), single.read("solrun.txt"));
  // Nor through a link, even with --force; the refusal names the file as
  // seen from here, where a file of the same name may stand too.
  fs::remove(shards() / "solrun.txt");
  fs::create_symlink(elsewhere.path() / "solrun.txt", shards() / "solrun.txt");
  RunResult linkedResult = runBatch(work.path(), {"--merge", "shards", "--force"});
  EXPECT_EQ(linkedResult.status, 2);
  EXPECT_NE(linkedResult.errors.find("'shards/solrun.txt': it is a symbolic link"),
            std::string::npos)
      << linkedResult.errors;
  EXPECT_EQ(elsewhere.read("solrun.txt"), whole);
}

// The merged folder holds no collection to join the rows to: --csv lists the
// records and says why the columns that come from the collection are empty.
TEST_F(Shards, CsvOfTheMergedFileSaysWhyItsRowsHaveNoPositions) {
  ASSERT_EQ(runBatch(work.path(), {"--shards", "2", "shards"}).status, 0);
  for (int k = 1; k <= 2; ++k) {
    ASSERT_EQ(runBatch(shards() / ("shard-" + std::to_string(k))).status, 0);
  }
  ASSERT_EQ(runBatch(work.path(), {"--merge", "shards"}).status, 0);
  const RunResult csv = runBatch(work.path(), {"--csv", "shards/solrun.txt"});
  ASSERT_EQ(csv.status, 0) << csv.errors;
  EXPECT_EQ(csv.errors,
            "sudoku-batch: 'shards/solrun.txt' is shards merged, with no collection beside it: "
            "the position, source_line and source_id columns are empty\n");
  std::istringstream rows(csv.output);
  std::string row;
  ASSERT_TRUE(std::getline(rows, row));
  size_t records = 0;
  for (; std::getline(rows, row); ++records) {
    // record,puzzle,class,solutions,solution, then the three joined columns
    EXPECT_EQ(row.substr(row.size() - 3), ",,,") << row;
  }
  EXPECT_EQ(records, readRecords(work.read("shards/solrun.txt")).size());
  const RunResult counted = runBatch(work.path(), {"--csv", "--counters", "shards/solrun.txt"});
  ASSERT_EQ(counted.status, 0) << counted.errors;
  EXPECT_NE(counted.errors.find("columns are empty; so are the counters: the reports stay in the "
                                "shard folders\n"),
            std::string::npos)
      << counted.errors;
}

TEST_F(Shards, ACollectionThatIsNotYetPreparedIsSharedOutAsAStartPreparesIt) {
  // Remarks after puzzles, dotted lines and blank lines, which the
  // preparation's rounds take or drop, and a repeat, which its check drops.
  const std::vector<std::string> puzzles = dataPuzzles("top95.txt", 12);
  std::string collection = "my puzzles, as I keep them\r\n\r\n";
  for (size_t k = 0; k < puzzles.size(); ++k) {
    collection += puzzles[k] + (k % 3 == 0 ? "  from the paper\r\n" : "\r\n");
    if (k % 4 == 1) collection += std::string(81, '.') + "\r\n";
  }
  collection += puzzles[2] + "\r\n";
  single.write("mixed.txt", collection);
  work.write("mixed.txt", collection);
  RunResult made = runBatch(work.path(), {"--shards", "3", "shards"});
  ASSERT_EQ(made.status, 0) << made.errors;
  EXPECT_EQ(work.read("mixed.txt"), collection);
  EXPECT_FALSE(fs::exists(shards() / "preparation.tmp"));
  for (int k = 1; k <= 3; ++k) {
    ASSERT_EQ(runBatch(shards() / ("shard-" + std::to_string(k))).status, 0);
  }
  ASSERT_EQ(runBatch(work.path(), {"--merge", "shards"}).status, 0);
  expectOneBatch();
}

// A shard's end counts its own puzzles, one more for the line it ends at, as
// a batch's counts its puzzles and its end marker: not the position it ends at.
TEST_F(Shards, EachShardsEndCountsItsOwnPuzzles) {
  ASSERT_EQ(runBatch(work.path(), {"--shards", "3", "shards"}).status, 0);
  for (int k = 1; k <= 3; ++k) {
    const fs::path shard = shards() / ("shard-" + std::to_string(k));
    RunResult run = runBatch(shard);
    ASSERT_EQ(run.status, 0) << run.errors;
    const size_t records =
        readRecords(work.read("shards/shard-" + std::to_string(k) + "/solrun.txt")).size();
    EXPECT_NE(run.output.find("\n" + std::to_string(records + 1) + " sudokus have been elaborated"),
              std::string::npos)
        << "shard " << k << ": " << records << " records\n"
        << run.output;
  }
}

TEST_F(Shards, RunByGnuParallel) {
  if (!onPath("parallel")) GTEST_SKIP() << "GNU parallel is not installed (Debian: parallel)";
  ASSERT_EQ(runBatch(work.path(), {"--shards", "3", "shards"}).status, 0);
  // The README's line: parallel runs each job's command with its shell.
  ProgramStart start;
  start.executable = "parallel";
  start.arguments = {
      "--will-cite", "cd {} && " + shellWord(SUDOKU_BINARY) + " </dev/null >/dev/null",
      ":::",         "shard-1",
      "shard-2",     "shard-3"};
  const ProgramEnd ran = ProgramRun(shards(), start).finishUnbounded();
  ASSERT_EQ(ran.status, 0) << ran.errors;
  ASSERT_EQ(runBatch(work.path(), {"--merge", "shards"}).status, 0);
  expectOneBatch();
}

// A folder name given to --merge is shown with its invisible bytes escaped: a
// line end or an escape sequence must not break the message or reach the
// terminal as a command.
TEST(MergeNames, InvisibleBytesOfTheFolderAreShownEscaped) {
  const struct {
    const char* folder;
    bool made;
    const char* shown;
  } cases[] = {{"sh\033[2J", false, "sh\\x1B[2J: cannot open 'sh\\x1B[2J'"},
               {"a\nb", false, "a\\x0Ab: cannot open"},
               {"sh\033[2J", true, "is missing: sh\\x1B[2J is not a folder that --shards made"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    ScratchFolder work;
    if (c.made) fs::create_directory(work.path() / c.folder);
    const RunResult run = runBatch(work.path(), {"--merge", c.folder});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find(c.shown), std::string::npos) << run.errors;
    for (char ch : run.errors) {
      EXPECT_TRUE(ch == '\n' || (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F))
          << static_cast<int>(ch) << " in " << run.errors;
    }
  }
}

TEST_F(Shards, RefusesAFolderThatHoldsFiles) {
  fs::create_directory(work.path() / "busy");
  work.write("busy/keep.txt", "mine");
  RunResult refused = runBatch(work.path(), {"--shards", "2", "busy"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.errors.find("'busy': exists and is not empty"), std::string::npos)
      << refused.errors;
  EXPECT_EQ(work.read("busy/keep.txt"), "mine");
  EXPECT_FALSE(fs::exists(work.path() / "busy" / "shard-1"));
}

// Text of `file` with `from` replaced by `to` at its first place after `after`.
void edit(const fs::path& file, size_t after, const std::string& from, const std::string& to) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  in.close();
  const size_t at = text.find(from, after);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

struct Tampering {
  const char* what;
  std::function<void(const fs::path& shards)> change;
  const char* refusal;  // part of the message
};

TEST_F(Shards, MergeRefusesWhatIsNotTheShardsOwnNamingShardAndRecord) {
  makeAndRunShards(3);
  const fs::path results = "solrun.txt";
  // The header is 3 lines; the records of shard-2 start with its first puzzle.
  const std::vector<Tampering> cases = {
      {"a shard replaced by a link to another",
       [](const fs::path& d) {
         fs::remove_all(d / "shard-2");
         fs::create_directory_symlink("shard-1", d / "shard-2");
       },
       "shard-2': is a link; a shard must be a folder of its own"},
      {"a shard replaced by a copy of another",
       [](const fs::path& d) {
         fs::remove_all(d / "shard-2");
         fs::copy(d / "shard-1", d / "shard-2", fs::copy_options::recursive);
       },
       "shard-2': is not the shard that shards.txt lists (its shard.lst is of shard-1"},
      {"a puzzle of a record edited",
       [&](const fs::path& d) {
         std::ifstream in(d / "shard-2" / results, std::ios::binary);
         std::string text((std::istreambuf_iterator<char>(in)), {});
         in.close();
         // The first clue of the second record's puzzle moved on by one.
         size_t record = text.find('\n', text.find('\n', text.find("\r\n\r\n") + 4) + 1) + 1;
         size_t clue = text.find_first_of("123456789", record);
         text[clue] = text[clue] == '9' ? '1' : static_cast<char>(text[clue] + 1);
         std::ofstream(d / "shard-2" / results, std::ios::binary | std::ios::trunc) << text;
       },
       "shard-2/solrun.txt': record 2 (line 6) holds the puzzle"},
      {"a class code edited",
       [&](const fs::path& d) { edit(d / "shard-3" / results, 0, " d\r\n", " g\r\n"); },
       "shard-3/solrun.txt': has changed since shard-3 ended"},
      {"a class code that is none",
       [&](const fs::path& d) { edit(d / "shard-1" / results, 0, " s\r\n", " x\r\n"); },
       "shard-1/solrun.txt': line"},
      {"a solution edited",
       [&](const fs::path& d) {
         // Two digits of a solution swapped: no longer a whole grid.
         std::ifstream in(d / "shard-1" / results, std::ios::binary);
         std::string text((std::istreambuf_iterator<char>(in)), {});
         in.close();
         size_t solution = text.find(" s\r\n") + 4;
         std::swap(text[solution], text[solution + 1]);
         std::ofstream(d / "shard-1" / results, std::ios::binary | std::ios::trunc) << text;
       },
       "shard-1/solrun.txt': record 1 (line 4) has a solution that"},
      {"a shard's puzzles edited",
       [&](const fs::path& d) { edit(d / "shard-2" / "mixed.txt", 0, "0", "0\r\n"); },
       "shard-2/mixed.txt': is not the collection --shards gave this shard"},
      {"shards.txt reordered",
       [&](const fs::path& d) {
         std::ifstream in(d / "shards.txt");
         std::vector<std::string> lines;
         for (std::string line; std::getline(in, line);) lines.push_back(line);
         in.close();
         std::swap(lines[1], lines[2]);
         std::ofstream out(d / "shards.txt", std::ios::trunc);
         for (const std::string& line : lines) out << line << "\n";
       },
       "shards.txt': line 2 names shard-2 where shard-1 comes"},
      {"a line of shards.txt repeated",
       [&](const fs::path& d) {
         std::ifstream in(d / "shards.txt");
         std::vector<std::string> lines;
         for (std::string line; std::getline(in, line);) lines.push_back(line);
         in.close();
         lines[3] = lines[2];
         std::ofstream out(d / "shards.txt", std::ios::trunc);
         for (const std::string& line : lines) out << line << "\n";
       },
       "shards.txt': line 4 names shard-2 where shard-3 comes"},
      {"the last line of shards.txt deleted",
       [&](const fs::path& d) {
         std::ifstream in(d / "shards.txt");
         std::vector<std::string> lines;
         for (std::string line; std::getline(in, line);) lines.push_back(line);
         in.close();
         lines.pop_back();
         std::ofstream out(d / "shards.txt", std::ios::trunc);
         for (const std::string& line : lines) out << line << "\n";
       },
       "shards.txt': lists 2 shards of 21 puzzles where line 1 says 3 of 31"},
      {"a shard's mark lost", [&](const fs::path& d) { fs::remove(d / "shard-3" / "shard.lst"); },
       "shard-3': holds no shard.lst"},
  };
  for (const Tampering& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder copy;
    fs::copy(shards(), copy.path() / "shards", fs::copy_options::recursive);
    c.change(copy.path() / "shards");
    RunResult merged = runBatch(copy.path(), {"--merge", "shards"});
    EXPECT_EQ(merged.status, 2) << merged.output;
    EXPECT_NE(merged.errors.find(c.refusal), std::string::npos) << merged.errors;
    EXPECT_FALSE(fs::exists(copy.path() / "shards" / "solrun.txt"));
    EXPECT_FALSE(fs::exists(copy.path() / "shards" / "solrun.txt.tmp"));
  }
  // Untouched, the same shards merge.
  RunResult merged = runBatch(work.path(), {"--merge", "shards"});
  EXPECT_EQ(merged.status, 0) << merged.errors;
  expectOneBatch();
}

TEST_F(Shards, ARetriedShardDoesNothingAndAStoppedOneEndsAsOneUninterruptedRun) {
  makeAndRunShards(2);
  const fs::path second = shards() / "shard-2";
  const auto finished = tree(second);

  // A retried job: the shard has ended, says so and changes nothing.
  RunResult again = runBatch(second);
  EXPECT_EQ(again.status, 0) << again.errors;
  EXPECT_NE(again.errors.find("shard-2 has ended: 15 records in solrun.txt; nothing to do"),
            std::string::npos)
      << again.errors;
  EXPECT_EQ(tree(second), finished);

  // What two stops leave (during its puzzles 4 and 9, reports 20 and 25):
  // the position after each, and no record of either. The shard resumes as
  // a batch does and solves both in their places at its end.
  const std::string whole = finished.at("solrun.txt");
  std::vector<std::string> lines = splitLines(whole);
  std::string gaps;
  for (size_t k = 0; k < lines.size(); ++k) {
    const size_t record = k < 3 ? 0 : (k - 3) / 2 + 1;
    if (record != 4 && record != 9) gaps += lines[k] + "\r\n";
  }
  ScratchFolder stopped;
  for (const auto& [name, content] : finished) {
    if (name != "run20.txt" && name != "run25.txt") stopped.write(name, content);
  }
  stopped.write("solrun.txt", gaps);
  stopped.write("contsusc.txt",
                controlFileWith(
                    controlFileWith(controlFileWith(finished.at("contsusc.txt"), 5, "26"), 7, "10"),
                    9, "16"));
  RunResult resumed = runBatch(stopped.path(), {"--jobs", "1"});
  ASSERT_EQ(resumed.status, 0) << resumed.errors;
  EXPECT_NE(resumed.errors.find("shard-2: solved puzzle 4 (run20.txt) in its place"),
            std::string::npos)
      << resumed.errors;
  // The start names the puzzle the last stop cut short as one it solves, not
  // as one to solve alone.
  EXPECT_NE(resumed.errors.find("stopped during puzzle 9 of mixed.txt (report run25.txt), "
                                "which this shard solves in its place once its other puzzles are "
                                "done\n"),
            std::string::npos)
      << resumed.errors;
  EXPECT_EQ(resumed.errors.find("to solve it alone"), std::string::npos) << resumed.errors;
  int status = 0;
  ScratchFolder expected;
  for (const auto& [name, content] : finished) expected.write(name, content);
  const std::string differences = compareFolders(stopped.path(), expected.path(), &status);
  EXPECT_EQ(status, 0) << differences;
  EXPECT_EQ(stopped.read("solrun.txt"), whole);

  // A stop in the shard's last step leaves it ended with a puzzle unsolved:
  // started again, it solves that one.
  stopped.write("solrun.txt", gaps);
  const std::string mark = finished.at("shard.lst");
  stopped.write("shard.lst", mark.substr(0, mark.find('\n') + 1));
  RunResult retried = runBatch(stopped.path());
  EXPECT_EQ(retried.status, 0) << retried.errors;
  EXPECT_NE(retried.errors.find("solved puzzle 9 (run25.txt) in its place"), std::string::npos)
      << retried.errors;
  EXPECT_EQ(stopped.read("solrun.txt"), whole);
  EXPECT_EQ(stopped.read("shard.lst"), finished.at("shard.lst"));

  // A mark that is not one: the shard is not begun anew as a batch would be.
  stopped.write("shard.lst", "shard-2\n");
  RunResult damaged = runBatch(stopped.path());
  EXPECT_EQ(damaged.status, 2);
  EXPECT_NE(damaged.errors.find("shard.lst': is not the mark --shards wrote"), std::string::npos)
      << damaged.errors;
  EXPECT_EQ(stopped.read("solrun.txt"), whole);
}

TEST_F(Shards, ASecondMergeAndShardsOfARunningBatchAreRefused) {
  makeAndRunShards(2);
  {
    // Another merge of the folder holds its lock.
    const int held = ::open(shards().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    RunResult second = runBatch(work.path(), {"--merge", "shards"});
    ::close(held);
    EXPECT_EQ(second.status, 2);
    EXPECT_NE(second.errors.find("another sudoku-batch is running in this folder"),
              std::string::npos)
        << second.errors;
    EXPECT_FALSE(fs::exists(shards() / "solrun.txt"));
  }
  {
    // One shard runs again, the other was stopped during its fifth puzzle:
    // both are named with their places, and nothing is written.
    const std::string ended = work.read("shards/shard-2/contsusc.txt");
    work.write("shards/shard-2/contsusc.txt",
               controlFileWith(controlFileWith(controlFileWith(ended, 5, "21"), 7, "6"), 9, "16"));
    const int held = ::open((shards() / "shard-1").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    RunResult early = runBatch(work.path(), {"--merge", "shards"});
    ::close(held);
    work.write("shards/shard-2/contsusc.txt", ended);
    EXPECT_EQ(early.status, 2);
    EXPECT_NE(early.errors.find("not every shard has ended: shard-1: running; shard-2: 5 of 15 "
                                "puzzles"),
              std::string::npos)
        << early.errors;
    EXPECT_FALSE(fs::exists(shards() / "solrun.txt"));
  }
  {
    // A batch runs in the folder: its position moves on meanwhile.
    const int held = ::open(work.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    RunResult refused = runBatch(work.path(), {"--shards", "2", "more"});
    ::close(held);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.errors.find("another sudoku-batch is running in this folder"),
              std::string::npos)
        << refused.errors;
    EXPECT_FALSE(fs::exists(work.path() / "more"));
  }
  // The recipes name the shards made.
  RunResult made = runBatch(work.path(), {"--shards", "40", "more"});
  ASSERT_EQ(made.status, 0) << made.errors;
  EXPECT_NE(made.output.find("#SBATCH --array=1-31\n"), std::string::npos) << made.output;
  // Started by its absolute path, the program is named so where the shards run.
  const std::string program = shellWord(SUDOKU_BINARY);
  EXPECT_NE(
      made.output.find("parallel --retries 3 " + shellWord("cd {} && " + program + " </dev/null") +
                       " ::: more/shard-*"),
      std::string::npos)
      << made.output;
  EXPECT_NE(made.output.find("then: " + program + " --merge more\n"), std::string::npos)
      << made.output;
}

// Whether the process `pid` runs in `folder` (a job of that shard).
bool runsIn(pid_t pid, const fs::path& folder) {
  std::error_code error;
  const fs::path cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error);
  return !error && fs::equivalent(cwd, folder, error);
}

std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// GNU parallel runs the shards as a scheduler does, retrying a failed job,
// while random jobs are stopped by SIGTERM (at most twice each, so that the
// retries suffice) and finished shards are started again. Which stops land
// where depends on the moment; the verdict does not: the merged file is the
// one batch's. SUDOKU_SHARD_RUNS repeats the run with fresh folders.
TEST_F(Shards, GnuParallelWithRetriesWhileJobsAreStoppedAndStartedAgain) {
  if (!onPath("parallel")) GTEST_SKIP() << "GNU parallel is not installed (Debian: parallel)";
  const unsigned seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  std::mt19937 random(seed);
  const char* repeat = std::getenv("SUDOKU_SHARD_RUNS");
  const int runs = repeat != nullptr ? std::max(1, std::atoi(repeat)) : 1;
  const std::string collection = collectionText(dataPuzzles("top1465.txt")) + mixedCollection();
  single.write("mixed.txt", collection);
  ASSERT_EQ(runBatch(single.path(), {"--jobs", "1"}).status, 0);
  constexpr int kShards = 6;
  int stops = 0, restarts = 0;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    ScratchFolder batch, pids;
    batch.write("contsusc.txt", controlFile("mixed", "run"));
    batch.write("mixed.txt", collection);
    ASSERT_EQ(runBatch(batch.path(), {"--shards", std::to_string(kShards), "shards"}).status, 0);
    const fs::path dir = batch.path() / "shards";
    // Each job's command is run by parallel's shell, which notes its process
    // for the stops and then becomes the program.
    ProgramStart start;
    start.executable = "parallel";
    start.arguments = {"--will-cite",
                       "--retries",
                       "3",
                       "-j",
                       std::to_string(kShards),
                       "cd {} && echo $$ > " + shellWord(pids.path().string()) + "/{} && exec " +
                           shellWord(SUDOKU_BINARY) + " -j1 </dev/null >/dev/null 2>&1",
                       ":::"};
    for (int k = 1; k <= kShards; ++k) start.arguments.push_back("shard-" + std::to_string(k));
    std::atomic<bool> done{false};
    ProgramEnd scheduled;
    std::thread scheduler([&] {
      scheduled = ProgramRun(dir, start).finishUnbounded();
      done = true;
    });
    std::vector<int> stopped(kShards + 1, 0);
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(random() % 20));
      const int k = 1 + static_cast<int>(random() % kShards);
      const fs::path shard = dir / ("shard-" + std::to_string(k));
      if (random() % 4 == 0) {
        // A finished shard started again: nothing to do, or its own job is
        // still on its way out and holds the folder.
        if (fileText(shard / "shard.lst").find("ended") == std::string::npos) continue;
        RunResult again = runBatch(shard);
        EXPECT_TRUE((again.status == 0 && again.errors.find("has ended") != std::string::npos) ||
                    (again.status == 2 &&
                     again.errors.find("another sudoku-batch is running") != std::string::npos))
            << again.status << " " << again.errors;
        ++restarts;
        continue;
      }
      const std::string pidText = fileText(pids.path() / ("shard-" + std::to_string(k)));
      const pid_t pid = static_cast<pid_t>(std::atol(pidText.c_str()));
      if (pid > 0 && stopped[k] < 2 && runsIn(pid, shard) && ::kill(pid, SIGTERM) == 0) {
        ++stopped[k];
        ++stops;
      }
    }
    scheduler.join();
    EXPECT_EQ(scheduled.status, 0) << scheduled.errors;
    // Every shard started again once all have ended: each does nothing.
    for (int k = 1; k <= kShards; ++k) {
      const fs::path shard = dir / ("shard-" + std::to_string(k));
      if (random() % 2 != 0) continue;
      const auto before = tree(shard);
      RunResult again = runBatch(shard);
      EXPECT_EQ(again.status, 0) << again.errors;
      EXPECT_EQ(tree(shard), before) << shard;
    }
    RunResult merged = runBatch(batch.path(), {"--merge", "shards"});
    ASSERT_EQ(merged.status, 0) << merged.errors;
    EXPECT_EQ(fileText(dir / "solrun.txt"), single.read("solrun.txt"));
    // The reports too: those of the puzzles a stop cut short were made again.
    ScratchFolder reports, expected;
    for (int k = 1; k <= kShards; ++k)
      copyOutputs(dir / ("shard-" + std::to_string(k)), reports.path());
    fs::copy_file(dir / "solrun.txt", reports.path() / "solrun.txt",
                  fs::copy_options::overwrite_existing);
    copyOutputs(single.path(), expected.path());
    int compared = 0;
    const std::string differences = compareFolders(reports.path(), expected.path(), &compared);
    EXPECT_EQ(compared, 0) << differences;
  }
  std::printf("%d runs: %d jobs stopped by SIGTERM, %d finished shards started again\n", runs,
              stops, restarts);
}

// `puzzles` with their digits relabelled in `copies` ways: as many distinct
// puzzles of the same difficulty.
std::string relabelled(const std::vector<std::string>& puzzles, int copies) {
  std::string text;
  std::string digits = "123456789";
  for (int copy = 0; copy < copies; ++copy) {
    std::next_permutation(digits.begin(), digits.end());
    for (std::string puzzle : puzzles) {
      for (char& cell : puzzle) cell = cell == '0' ? '0' : digits[static_cast<size_t>(cell - '1')];
      text += puzzle + "\r\n";
    }
  }
  return text;
}

// Every file of `folder` whose name marks a temporary.
std::vector<std::string> temporaries(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().ends_with(".tmp")) found.push_back(entry.path().string());
  }
  return found;
}

// A stop by signal while --shards or --merge works: the program ends as
// stopped and leaves no temporary, no partial folder of shards and no
// partial merged file; or it ended first, with everything made. Which of
// the two depends on the moment; both are checked.
TEST_F(Shards, AStopLeavesNoPartialShardsAndNoPartialMergedFile) {
  work.write("mixed.txt", relabelled(dataPuzzles("top1465.txt"), 6));
  ProgramStart start;
  start.arguments = {"--shards", "7", "shards"};
  {
    ProgramRun making(work.path(), start);
    // The limit only bounds a fault: the folder comes at once.
    const auto limit = std::chrono::steady_clock::now() + ProgramRun::kPatience;
    while (!making.ended() && !fs::exists(shards()) && std::chrono::steady_clock::now() < limit) {
    }
    making.signal(SIGTERM);
    const ProgramEnd end = making.finish();
    if (end.status == 0) {
      EXPECT_TRUE(fs::exists(shards() / "shards.txt"));
    } else {
      EXPECT_EQ(end.status, 128 + SIGTERM) << end.errors;
      EXPECT_FALSE(fs::exists(shards())) << "a stopped --shards leaves its new folder";
    }
    EXPECT_EQ(temporaries(work.path()), std::vector<std::string>());
  }
  if (!fs::exists(shards())) {
    ASSERT_EQ(runBatch(work.path(), {"--shards", "7", "shards"}).status, 0);
  }
  for (int k = 1; k <= 7; ++k) {
    ASSERT_EQ(runBatch(shards() / ("shard-" + std::to_string(k))).status, 0);
  }
  start.arguments = {"--merge", "shards"};
  ProgramRun merging(work.path(), start);
  const auto limit = std::chrono::steady_clock::now() + ProgramRun::kPatience;
  while (!merging.ended() && !fs::exists(shards() / "solrun.txt.tmp") &&
         std::chrono::steady_clock::now() < limit) {
  }
  merging.signal(SIGTERM);
  const ProgramEnd end = merging.finish();
  if (end.status != 0) {
    EXPECT_EQ(end.status, 128 + SIGTERM) << end.errors;
    EXPECT_FALSE(fs::exists(shards() / "solrun.txt"));
  }
  EXPECT_EQ(temporaries(work.path()), std::vector<std::string>());
  // Nothing a stop leaves stands in the way of the next merge.
  RunResult merged = runBatch(work.path(), {"--merge", "--force", "shards"});
  EXPECT_EQ(merged.status, 0) << merged.errors;
}

}  // namespace
}  // namespace sudoku::testing
