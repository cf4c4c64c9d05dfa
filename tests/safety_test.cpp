// A batch in a user's folder: a resumed batch keeps the records it has, bad
// control lines and files of the wrong kind are refused before anything is
// written, a closed output or a pipe on the input never stops or holds up a
// batch, and a stop by a signal says where the batch stands.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/easy_puzzles.h"
#include "tests/folder_snapshot.h"
#include "tests/program_run.h"
#include "tests/result_records.h"
#include "tests/sanitizers.h"
#include "tests/test_data.h"
#include "text/escape.h"

namespace sudoku::testing {
namespace {

namespace fs = std::filesystem;

const std::string kHeader =
    "07-01-2008\r\ns=simple (newspaper level); g=guessing required; d=more difficult; "
    "k=needs crusher; n=not solved\r\n\r\n";

// The first `count` puzzles of a public collection, one CR LF line each.
std::string collectionOf(const std::string& file, size_t count) {
  return collectionText(dataPuzzles(file, count));
}

// Splits a result file into its header and its two-line records.
std::vector<std::string> records(const std::string& result) {
  std::vector<std::string> all;
  for (const RecordText& record : readRecords(result)) {
    all.push_back(record.puzzle + record.code + "\r\n" + record.solution);
  }
  return all;
}

std::string resultOf(const std::vector<std::string>& kept) {
  std::string text = kHeader;
  for (const std::string& record : kept) text += record + "\r\n";
  return text;
}

// An uninterrupted batch of `collection`: its result file and the prepared
// collection.
struct Reference {
  std::string result;
  std::string prepared;
};

Reference referenceRun(const std::string& collection) {
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  folder.write("mypuzzles.txt", collection);
  RunResult run = runBatch(folder.path());
  EXPECT_EQ(run.status, 0) << run.errors;
  return {folder.read("solrun1.txt"), folder.read("mypuzzles.txt")};
}

// --- a resumed batch keeps its records -------------------------------------

struct ResumeCase {
  const char* name;
  int position;              // control line 7 as the stop left it
  int recordsBefore;         // complete records the result file holds (-1: no records)
  std::string trailing;      // bytes after them, as a kill or a full disk leaves them;
                             // with no records, the whole file ("" for none)
  std::vector<int> skipped;  // puzzles (from 1) missing from the final result
  bool newBatch = false;     // line 7 = 1: the old result file is replaced
};

void PrintTo(const ResumeCase& c, std::ostream* out) { *out << c.name; }

class ResumedBatch : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(ResumedBatch, KeepsEveryRecordItHasAndAppendsTheRest) {
  const ResumeCase& c = GetParam();
  // Ten puzzles that need deduction, guessing and the crusher stage.
  const std::string collection =
      collectionOf("top95_zeros.txt", 6) + collectionOf("easy50_oneline.txt", 4);
  Reference reference = referenceRun(collection);
  std::vector<std::string> all = records(reference.result);
  ASSERT_EQ(all.size(), 10u);

  ScratchFolder folder;
  std::string position = std::to_string(c.position);
  folder.write("contsusc.txt",
               controlFile("mypuzzles", "run1", position, position, c.newBatch ? "0" : "11"));
  folder.write("mypuzzles.txt", reference.prepared);
  if (c.recordsBefore >= 0) {
    std::vector<std::string> before(all.begin(), all.begin() + c.recordsBefore);
    folder.write("solrun1.txt", resultOf(before) + c.trailing);
  } else if (!c.trailing.empty()) {
    folder.write("solrun1.txt", c.trailing);
  }
  RunResult run = runBatch(folder.path());
  ASSERT_EQ(run.status, 0) << run.errors;

  std::vector<std::string> expected;
  for (int k = 1; k <= 10; ++k) {
    bool skipped = std::find(c.skipped.begin(), c.skipped.end(), k) != c.skipped.end();
    if (!skipped) expected.push_back(all[k - 1]);
  }
  EXPECT_EQ(folder.read("solrun1.txt"), resultOf(expected));
  EXPECT_EQ(folder.read("contsusc.txt"), controlFile("mypuzzles", "run1"));
}

INSTANTIATE_TEST_SUITE_P(
    Safety, ResumedBatch,
    ::testing::Values(
        // Stopped while puzzle 4 was solved: the control file points at 5.
        ResumeCase{"stopped_during_a_puzzle", 5, 3, "", {4}},
        ResumeCase{"stopped_between_two_puzzles", 5, 4, "", {}},
        // A full disk or a power cut left half a record.
        ResumeCase{"record_cut_short_in_its_first_line", 5, 3, "000000010400000000020000", {4}},
        ResumeCase{
            "record_cut_short_in_its_second_line",
            5,
            3,
            "100007090030020008009600500005300900010080002600004000300000010040000007007000300"
            " d\r\n1624",
            {4}},
        ResumeCase{"line_end_cut_in_two", 5, 4, "\r", {}},
        // The header is written only when the file is created.
        ResumeCase{"result_file_gone", 5, -1, "", {1, 2, 3, 4}},
        ResumeCase{"result_file_holds_half_a_header", 5, -1, kHeader.substr(0, 20), {1, 2, 3, 4}},
        ResumeCase{"result_file_with_only_its_header", 5, 0, "", {1, 2, 3, 4}},
        // A new batch starts a new result file, whatever the old one holds.
        ResumeCase{"new_batch_replaces_the_old_results", 1, 7, "old", {}, true}),
    [](const ::testing::TestParamInfo<ResumeCase>& info) { return info.param.name; });

// --- control files and files that are refused -------------------------------

const std::string& kPuzzle = kEasyPuzzles[0];

const std::string kFreshControl = controlFile("mypuzzles", "run1");

// How a case sets up the folder beyond the control file and the collection.
enum class Setup {
  None,
  CollectionIsFifo,
  ControlIsFifo,
  CollectionLinksToZero,
  CollectionReadOnly,
  ControlReadOnly,
};

struct RefusalCase {
  const char* name;
  std::string control;
  Setup setup;
  std::string message;  // the whole first line on standard error, after "sudoku-batch: "
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class RefusedStart : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RefusedStart, SaysWhyAndLeavesTheFolderAsItWas) {
  const RefusalCase& c = GetParam();
  ScratchFolder folder;
  folder.write("contsusc.txt", c.control);
  folder.write("mypuzzles.txt", kPuzzle + "\r\n");
  // The results of the previous batch must survive a refused start.
  folder.write("solrun1.txt", kHeader + kPuzzle + " s\r\n" + std::string(81, '1') + "\r\n");
  fs::path collection = folder.path() / "mypuzzles.txt";
  switch (c.setup) {
    case Setup::None:
      break;
    case Setup::CollectionIsFifo:
      fs::remove(collection);
      ASSERT_EQ(::mkfifo(collection.c_str(), 0644), 0);
      break;
    case Setup::ControlIsFifo:
      fs::remove(folder.path() / "contsusc.txt");
      ASSERT_EQ(::mkfifo((folder.path() / "contsusc.txt").c_str(), 0644), 0);
      break;
    case Setup::CollectionLinksToZero:
      fs::remove(collection);
      fs::create_symlink("/dev/zero", collection);
      break;
    case Setup::CollectionReadOnly:
      fs::permissions(collection, fs::perms::owner_read | fs::perms::group_read);
      break;
    case Setup::ControlReadOnly:
      fs::permissions(folder.path() / "contsusc.txt", fs::perms::owner_read);
      break;
  }
  auto before = folderState(folder.path());
  ProgramEnd ended = ProgramRun(folder.path()).finish();
  EXPECT_FALSE(ended.hung);
  EXPECT_EQ(ended.status, 2);
  EXPECT_EQ(ended.errors, "sudoku-batch: " + c.message + "\n");
  EXPECT_EQ(folderState(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Safety, RefusedStart,
    ::testing::Values(
        RefusalCase{"report_number_not_a_number", controlFileWith(kFreshControl, 5, "abc"),
                    Setup::None,
                    "'contsusc.txt': line 5 (\"abc\") must be a whole number of at most 9 "
                    "digits, such as 1"},
        RefusalCase{"position_empty", controlFileWith(kFreshControl, 7, ""), Setup::None,
                    "'contsusc.txt': line 7 (\"\") must be a whole number of at most 9 digits, "
                    "such as 1"},
        RefusalCase{"count_with_a_sign", controlFileWith(kFreshControl, 9, "+4"), Setup::None,
                    "'contsusc.txt': line 9 (\"+4\") must be a whole number of at most 9 digits, "
                    "such as 1"},
        RefusalCase{"negative_position", controlFileWith(kFreshControl, 7, "-3"), Setup::None,
                    "'contsusc.txt': line 7 (\"-3\") must be a whole number of at most 9 digits, "
                    "such as 1"},
        RefusalCase{"twenty_digits", controlFileWith(kFreshControl, 5, "12345678901234567890"),
                    Setup::None,
                    "'contsusc.txt': line 5 (\"12345678901234567890\") must be a whole number of "
                    "at most 9 digits, such as 1"},
        RefusalCase{"fraction", controlFileWith(kFreshControl, 7, "1.5"), Setup::None,
                    "'contsusc.txt': line 7 (\"1.5\") must be a whole number of at most 9 digits, "
                    "such as 1"},
        // Blanks around the number are read as a number's reading skips them;
        // one inside it is not.
        RefusalCase{"count_with_a_blank_inside", controlFileWith(kFreshControl, 9, "1 0"),
                    Setup::None,
                    "'contsusc.txt': line 9 (\"1 0\") must be a whole number of at most 9 digits, "
                    "such as 1"},
        // Invisible bytes are shown escaped; a long line only by its start.
        RefusalCase{"escape_sequence_in_a_number", controlFileWith(kFreshControl, 5, "\x1b[31m1"),
                    Setup::None,
                    "'contsusc.txt': line 5 (\"\\x1B[31m1\") must be a whole number of at most 9 "
                    "digits, such as 1"},
        RefusalCase{"long_bad_number",
                    controlFileWith(kFreshControl, 7, std::string(5000, '7') + "x"), Setup::None,
                    "'contsusc.txt': line 7 (\"" + std::string(40, '7') +
                        "...\") must be a whole number of at most 9 digits, such as 1"},
        RefusalCase{"huge_free_line", controlFileWith(kFreshControl, 2, std::string(1 << 17, '-')),
                    Setup::None, "'contsusc.txt': line 2 is longer than 65536 characters"},
        RefusalCase{
            "name_behind_a_second_mark",
            "\xEF\xBB\xBF" + controlFileWith(kFreshControl, 1, "\xEF\xBB\xBFmy"), Setup::None,
            "cannot open '\\xEF\\xBB\\xBFmy.txt': No such file or directory\n  the name comes from "
            "line 1 of contsusc.txt ('\\xEF\\xBB\\xBFmy', the collection's name without .txt)"},
        RefusalCase{"typo_in_the_collection_name", controlFileWith(kFreshControl, 1, "mypuzles"),
                    Setup::None,
                    "cannot open 'mypuzles.txt': No such file or directory\n  the name comes from "
                    "line 1 of contsusc.txt ('mypuzles', the collection's name without .txt)"},
        RefusalCase{"typo_in_a_continued_batch", controlFile("mypuzles", "run1", "7", "7", "9"),
                    Setup::None,
                    "cannot open 'mypuzles.txt': No such file or directory\n  the name comes from "
                    "line 1 of contsusc.txt ('mypuzles', the collection's name without .txt)"},
        RefusalCase{"name_with_txt_on_line_1", controlFileWith(kFreshControl, 1, "mypuzzles.txt"),
                    Setup::None,
                    "cannot open 'mypuzzles.txt.txt': No such file or directory\n  line 1 of "
                    "contsusc.txt holds the collection's name without .txt: 'mypuzzles', not "
                    "'mypuzzles.txt'"},
        RefusalCase{"nine_lines", controlFileHead(kFreshControl, 9), Setup::None,
                    "contsusc.txt has 9 lines; it needs 10"},
        RefusalCase{"one_line", controlFileHead(kFreshControl, 1), Setup::None,
                    "contsusc.txt has 1 line; it needs 10"},
        RefusalCase{"empty_control_file", "", Setup::None, "contsusc.txt has 0 lines; it needs 10"},
        // Files of the wrong kind: refused at once, never waited on or read without end.
        RefusalCase{"collection_is_a_fifo", controlFile("mypuzzles", "run1"),
                    Setup::CollectionIsFifo,
                    "cannot open 'mypuzzles.txt': it is a FIFO, not a regular file"},
        RefusalCase{"control_file_is_a_fifo", controlFile("mypuzzles", "run1"),
                    Setup::ControlIsFifo,
                    "cannot open 'contsusc.txt': it is a FIFO, not a regular file"},
        RefusalCase{"collection_links_to_dev_zero", controlFile("mypuzzles", "run1"),
                    Setup::CollectionLinksToZero,
                    "cannot open 'mypuzzles.txt': it is a device, not a regular file"},
        // A file the user made read-only is not replaced behind their back.
        RefusalCase{"collection_read_only", controlFile("mypuzzles", "run1"),
                    Setup::CollectionReadOnly, "cannot write 'mypuzzles.txt': Permission denied"},
        RefusalCase{"control_file_read_only", controlFile("mypuzzles", "run1"),
                    Setup::ControlReadOnly, "cannot write 'contsusc.txt': Permission denied"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(ControlFile, ByteOrderMarkIsSkippedAndBlanksBeforeNumbersAreAccepted) {
  ScratchFolder folder;
  folder.write("contsusc.txt",
               "\xEF\xBB\xBF" + controlFile("mypuzzles", "run1", " 1", "  1", " 0"));
  folder.write("mypuzzles.txt", kPuzzle + "\r\n");
  RunResult run = runBatch(folder.path());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(folder.read("contsusc.txt"), controlFile("mypuzzles", "run1"));
  EXPECT_NE(folder.read("solrun1.txt").find(kPuzzle + " s\r\n"), std::string::npos);
  EXPECT_TRUE(folder.has("run11.txt"));
}

// --- lines of any length ----------------------------------------------------

TEST(LongLines, AreReadInBoundedMemory) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  // A 160 MB line of runs shorter than 81 characters (dropped), then a
  // puzzle; the program runs in 128 MB of address space.
  std::string chunk;
  for (int k = 0; k < 1024; ++k) chunk += std::string(79, 'x') + " ";
  ScratchFolder folder;
  {
    std::ofstream out(folder.path() / "mypuzzles.txt", std::ios::binary);
    for (int k = 0; k < 2048; ++k) out << chunk;
    out << "\r\n" << kPuzzle << "\r\n";
  }
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  ProgramStart limited;
  limited.memoryLimit = rlim_t{128} << 20;
  ProgramEnd ended = ProgramRun(folder.path(), limited).finish();
  ASSERT_EQ(ended.status, 0) << ended.errors;
  EXPECT_EQ(folder.read("mypuzzles.txt"), kPuzzle + "\r\n" + kPuzzle + "\r\n");
  EXPECT_EQ(records(folder.read("solrun1.txt")).size(), 1u);
  EXPECT_EQ(fs::file_size(folder.path() / "mypuzzles.bak"), 2048u * chunk.size() + 85);
}

TEST(OutOfMemory, AStartThatRunsOutKeepsTheResultsAndNoCopyInTheBuffer) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  // The duplicate check of 400,000 lines needs more than the 12 MB of
  // address space the program gets; the results of the batch before stay.
  ScratchFolder folder;
  {
    std::ofstream out(folder.path() / "mypuzzles.txt", std::ios::binary);
    char line[96];
    for (int k = 0; k < 400000; ++k) {
      std::snprintf(line, sizeof line, "%081d\r\n", k);
      out << line;
    }
  }
  const std::string results = kHeader + kPuzzle + " s\r\n" + std::string(81, '1') + "\r\n";
  folder.write("solrun1.txt", results);
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  ProgramStart limited;
  limited.memoryLimit = rlim_t{12} << 20;
  ProgramEnd ended = ProgramRun(folder.path(), limited).finish();
  EXPECT_EQ(ended.status, 3) << ended.errors;
  EXPECT_NE(ended.errors.find("sudoku-batch: out of memory"), std::string::npos) << ended.errors;
  EXPECT_EQ(folder.read("solrun1.txt"), results);
  EXPECT_EQ(folder.read("buffer.txt"), "");
  EXPECT_EQ(folder.read("contsusc.txt"), controlFile("mypuzzles", "run1"));
}

// --- standard streams --------------------------------------------------------

// Runs a small batch with the given standard input and output and checks that
// it ends by itself with every file of an undisturbed run.
void expectWholeBatch(int input, int output) {
  const std::string collection = collectionOf("top95_zeros.txt", 3);
  Reference reference = referenceRun(collection);
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  folder.write("mypuzzles.txt", collection);
  ProgramStart streams;
  streams.input = input;
  streams.output = output;
  ProgramEnd ended = ProgramRun(folder.path(), streams).finish();
  EXPECT_FALSE(ended.hung);
  EXPECT_EQ(ended.status, 0) << ended.errors;
  EXPECT_EQ(folder.read("solrun1.txt"), reference.result);
  EXPECT_EQ(folder.read("mypuzzles.txt"), reference.prepared);
  EXPECT_EQ(folder.read("contsusc.txt"), controlFile("mypuzzles", "run1"));
  // Nothing else was written, the screen least of all.
  for (const auto& [name, content] : folder.files()) {
    bool known = name == "solrun1.txt" || name == "mypuzzles.txt" || name == "mypuzzles.bak" ||
                 name == "contsusc.txt" || name.rfind("run1", 0) == 0;
    EXPECT_TRUE(known) << name;
  }
}

TEST(Streams, BrokenPipeOnStandardOutputDoesNotStopTheBatch) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  expectWholeBatch(-1, ends[1]);
  ::close(ends[1]);
}

TEST(Streams, ClosedStandardOutputDoesNotStopTheBatch) {
  // A descriptor number that is closed in the child: dup2 of a closed
  // descriptor fails and leaves standard output closed.
  int closed = ::open("/dev/null", O_RDONLY);
  ::close(closed);
  expectWholeBatch(-1, closed);
}

TEST(Streams, PipeOnStandardInputNeverMakesTheEndWait) {
  // Nothing is ever written into the pipe, and it stays open.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  expectWholeBatch(ends[0], -1);
  ::close(ends[0]);
  ::close(ends[1]);
}

// --- stops ---------------------------------------------------------------------

class StoppedBatch : public ::testing::TestWithParam<int> {};

// The value of control line 7 as the file holds it now (0 while unreadable).
long savedPosition(const ScratchFolder& folder) {
  return savedControlNumbers(folder.read("contsusc.txt"), "mypuzzles", "run1").position;
}

TEST_P(StoppedBatch, SaysWhereItStoppedAndTheResumedResultLacksOnlyThatPuzzle) {
  const int signalNumber = GetParam();
  // The signal is sent once the third puzzle has been taken; on a terminal
  // the batch waits for a key at its end, so it is still running then.
  const std::string collection = collectionOf("HardestDatabase110626.txt", 25);
  Reference reference = referenceRun(collection);
  std::vector<std::string> all = records(reference.result);
  ASSERT_EQ(all.size(), 25u);

  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  folder.write("mypuzzles.txt", collection);
  ProgramRun run(folder.path(), onTerminal());
  ASSERT_TRUE(run.readUntil([&](const std::string&) { return savedPosition(folder) >= 4; },
                            ProgramRun::kPatience));
  ASSERT_FALSE(run.ended());
  run.signal(signalNumber);
  ProgramEnd ended = run.finish();
  ASSERT_EQ(ended.status, 128 + signalNumber) << ended.errors;

  long next = savedPosition(folder);
  ASSERT_GE(next, 4);
  std::string during = "stopped during puzzle " + std::to_string(next - 1) + " of 26; run " +
                       shellWord(SUDOKU_BINARY) + " again in this folder to continue with puzzle " +
                       std::to_string(next) + "\n";
  std::string after = "stopped after puzzle " + std::to_string(next - 1) + " of 26; run " +
                      shellWord(SUDOKU_BINARY) + " again in this folder to continue with puzzle " +
                      std::to_string(next) + "\n";
  // The record of the puzzle taken last may be written an instant before the
  // message changes to "after"; "after" always means it is there.
  std::vector<std::string> kept = records(folder.read("solrun1.txt"));
  bool recorded = kept.size() == static_cast<size_t>(next - 1);
  EXPECT_EQ(kept, std::vector<std::string>(all.begin(), all.begin() + kept.size()));
  ASSERT_GE(kept.size() + 2, static_cast<size_t>(next));
  // The stop message comes first; the account of the run follows it.
  std::string stopLine = ended.errors.substr(0, ended.errors.find('\n') + 1);
  if (recorded) {
    EXPECT_TRUE(stopLine == during || stopLine == after) << ended.errors;
  } else {
    EXPECT_EQ(stopLine, during) << ended.errors;
  }

  RunResult resumed = runBatch(folder.path());
  ASSERT_EQ(resumed.status, 0) << resumed.errors;
  std::vector<std::string> expected = all;
  if (!recorded) expected.erase(expected.begin() + (next - 2));
  EXPECT_EQ(folder.read("solrun1.txt"), resultOf(expected));
  // The resumed run's account names the puzzle it skipped, and only then.
  const std::string skipped = "  the last run was stopped during puzzle " +
                              std::to_string(next - 1) + " of mypuzzles.txt (report run1" +
                              std::to_string(next - 1) + ".txt), which this run skips";
  EXPECT_EQ(resumed.errors.find(skipped) != std::string::npos, !recorded) << resumed.errors;
}

INSTANTIATE_TEST_SUITE_P(Safety, StoppedBatch, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == SIGINT    ? std::string("SIGINT")
                                  : info.param == SIGTERM ? std::string("SIGTERM")
                                                          : std::string("SIGHUP");
                         });

// --- one batch per folder -------------------------------------------------------

TEST(FolderLock, SecondStartIsRefusedAtOnceAndWritesNothing) {
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  folder.write("mypuzzles.txt", kPuzzle + "\r\n");
  // This test holds the lock as a running batch would.
  int held = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  auto before = folderState(folder.path());
  ProgramEnd ended = ProgramRun(folder.path()).finish();
  EXPECT_EQ(ended.status, 2);
  EXPECT_EQ(ended.errors, "sudoku-batch: another sudoku-batch is running in this folder (process " +
                              std::to_string(::getpid()) + ")\n");
  EXPECT_EQ(folderState(folder.path()), before);

  // Once the lock is given up the batch runs, and leaves no lock file.
  ::close(held);
  RunResult run = runBatch(folder.path());
  EXPECT_EQ(run.status, 0) << run.errors;
  auto after = folderState(folder.path());
  for (const auto& [name, what] : after) {
    EXPECT_TRUE(name == "contsusc.txt" || name == "mypuzzles.txt" || name == "mypuzzles.bak" ||
                name == "solrun1.txt" || name == "run11.txt")
        << name;
  }
}

TEST(FolderLock, TwoBatchesInOneFolderLeaveTheFirstWhole) {
  const std::string collection = collectionOf("HardestDatabase110626.txt", 25);
  Reference reference = referenceRun(collection);
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mypuzzles", "run1"));
  folder.write("mypuzzles.txt", collection);
  // On a terminal the first batch waits for a key at its end: it holds the
  // folder until the second has been refused, however fast it solves.
  ProgramRun first(folder.path(), onTerminal());
  ASSERT_TRUE(first.readUntil([&](const std::string&) { return savedPosition(folder) >= 3; },
                              ProgramRun::kPatience));
  ProgramEnd second = ProgramRun(folder.path()).finish();
  ASSERT_FALSE(first.ended());
  EXPECT_EQ(second.status, 2);
  EXPECT_EQ(second.errors,
            "sudoku-batch: another sudoku-batch is running in this folder (process " +
                std::to_string(first.pid()) + ")\n");
  ASSERT_TRUE(first.readUntil(
      [](const std::string& shown) {
        return shown.find("hit any key to stop the program") != std::string::npos;
      },
      ProgramRun::kPatience));
  ASSERT_TRUE(first.type("x"));
  ProgramEnd ended = first.finish();
  EXPECT_EQ(ended.status, 0) << ended.errors;
  EXPECT_EQ(folder.read("solrun1.txt"), reference.result);
  EXPECT_EQ(folder.read("contsusc.txt"), controlFile("mypuzzles", "run1"));
}

// --- on a terminal ---------------------------------------------------------------

// Runs a small batch with a pseudo-terminal as its standard input and output
// and `typed` waiting in the terminal's input; `background` runs it in a
// process group of its own that is not the terminal's foreground, with
// TOSTOP set. Returns how it ended and how many typed bytes are left unread.
struct OnTerminal {
  ProgramEnd ended;
  int leftUnread = -1;
  std::string shown;          // what the terminal received
  bool waitedForKey = false;  // the end key was asked for (and then pressed)
};

OnTerminal runOnTerminal(const std::string& typed, bool background,
                         const std::string& control = controlFile("mypuzzles", "run1")) {
  OnTerminal result;
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return result;
  std::string slaveName = ::ptsname(master);
  ScratchFolder folder;
  folder.write("contsusc.txt", control);
  folder.write("mypuzzles.txt", kPuzzle + "\r\n");
  // The program starts once the typed keys are on the terminal, so that they
  // are typed during the run, never at the wait for the end key.
  int go[2];
  EXPECT_EQ(::pipe(go), 0);
  ProgramStart start;
  // A session of its own whose controlling terminal is the pseudo-terminal,
  // and the program a child of it, so that the leader can tell a stop from an end.
  start.inChild = [&slaveName, background, go] {
    ::close(go[1]);
    char byte;
    if (::read(go[0], &byte, 1) != 1) ::_exit(125);
    ::close(go[0]);
    ::setsid();
    int slave = ::open(slaveName.c_str(), O_RDWR);
    if (slave < 0) ::_exit(126);
    struct termios mode;
    ::tcgetattr(slave, &mode);
    mode.c_lflag |= TOSTOP;
    ::tcsetattr(slave, TCSANOW, &mode);
    pid_t program = ::fork();
    if (program == 0) {
      if (background) ::setpgid(0, 0);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      return;  // on to the program
    }
    int raw = 0;
    // Stopped (SIGTTOU, SIGTTIN) counts as an end too: it must not happen.
    ::waitpid(program, &raw, WUNTRACED);
    if (WIFSTOPPED(raw)) {
      ::kill(program, SIGKILL);
      ::_exit(100);
    }
    // How much typed input the program left for the shell.
    int unread = 0;
    ::ioctl(slave, FIONREAD, &unread);
    ::_exit(WIFEXITED(raw) ? (WEXITSTATUS(raw) == 0 ? 10 + unread : 90) : 91);
  };
  ProgramRun leader(folder.path(), start);
  ::close(go[0]);
  if (!typed.empty()) {
    ssize_t written = ::write(master, typed.data(), typed.size());
    EXPECT_EQ(written, static_cast<ssize_t>(typed.size()));
  }
  EXPECT_EQ(::write(go[1], "g", 1), 1);
  ::close(go[1]);
  if (!background) {
    // The keys typed during the run are thrown away: the program still waits
    // for its key (the terminal reads keys one at a time), and one ends it.
    // The limit only bounds a fault.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    struct termios mode;
    while (!result.waitedForKey && std::chrono::steady_clock::now() < until) {
      result.waitedForKey = ::tcgetattr(master, &mode) == 0 && (mode.c_lflag & ICANON) == 0;
      if (!result.waitedForKey) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (result.waitedForKey) {
      EXPECT_EQ(::write(master, "k", 1), 1);
    }
  }
  // The screen goes to the master side: read it away so the program never
  // waits on a full terminal. The reading ends when the terminal has no
  // program left (the read fails) or, should a killed run leave one holding
  // it, when nothing more comes after the end; the terminal is closed only
  // then, never under a read.
  std::atomic<bool> over{false};
  std::thread drain([master, &result, &over] {
    char chunk[4096];
    while (true) {
      struct pollfd ready = {master, POLLIN, 0};
      const int polled = ::poll(&ready, 1, 100);
      if (polled < 0 && errno != EINTR) break;
      if (polled <= 0) {
        if (over) break;
        continue;
      }
      const ssize_t got = ::read(master, chunk, sizeof chunk);
      if (got <= 0) break;
      result.shown.append(chunk, static_cast<size_t>(got));
    }
  });
  result.ended = leader.finish();
  over = true;
  drain.join();
  ::close(master);
  if (result.ended.status >= 10 && result.ended.status < 90) {
    result.leftUnread = result.ended.status - 10;
    result.ended.status = 0;
  }
  return result;
}

TEST(Terminal, KeysTypedDuringTheRunDoNotReachTheShell) {
  // Thrown away before the wait at the end of the batch, which a key pressed
  // then ends; nothing is left for the shell.
  OnTerminal run = runOnTerminal("qwerty", false);
  EXPECT_TRUE(run.waitedForKey) << "the keys typed during the run ended the wait";
  EXPECT_FALSE(run.ended.hung);
  EXPECT_EQ(run.ended.status, 0) << run.ended.errors;
  EXPECT_EQ(run.leftUnread, 0);
}

TEST(Terminal, InTheBackgroundItIsNeverStoppedAndDoesNotWaitForAKey) {
  OnTerminal run = runOnTerminal("", true);
  EXPECT_FALSE(run.ended.hung);
  EXPECT_EQ(run.ended.status, 0) << "100: stopped by the terminal; " << run.ended.errors;
  // Nor does it paint its screen over the shell.
  EXPECT_EQ(run.shown.find("\x1b[2J"), std::string::npos) << run.shown;
  EXPECT_EQ(run.shown.find("elaborated"), std::string::npos) << run.shown;
}

TEST(Terminal, ControlBytesOfAFreeLineAreNotSentAsCommands) {
  // An escape sequence that would retitle the window. The screen that an
  // error leaves shows the control lines (the position is past the end).
  const std::string line = "\x1b]0;owned\x07 note";
  std::string control = controlFileWith(controlFile("mypuzzles", "run1", "1", "9", "20"), 2, line);
  ScratchFolder folder;
  folder.write("contsusc.txt", control);
  folder.write("mypuzzles.txt", kPuzzle + "\r\n");
  RunResult run = runBatch(folder.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("?]0;owned? note"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
}

// Names made of control lines reach the terminal with their invisible bytes
// escaped: in the account, on row 26 and in the title, on a terminal and on
// standard error. Line 3 here would set the window's title.
TEST(Terminal, NamesFromTheControlFileAreShownEscapedEverywhere) {
  const std::string output = "\x1b]0;PWNED\x07";
  const std::string shownResults = "sol\\x1B]0;PWNED\\x07.txt";
  for (bool onTheTerminal : {true, false}) {
    SCOPED_TRACE(onTheTerminal ? "standard error on the terminal" : "standard error in a file");
    ScratchFolder folder;
    folder.write("contsusc.txt", controlFile("mypuzzles", output));
    folder.write("mypuzzles.txt", kPuzzle + "\r\n");
    ProgramStart start = onTerminal(30, 80);
    start.errorsOnTerminal = onTheTerminal;
    ProgramRun run(folder.path(), start);
    // (The escaped name makes the end line too long for "a key ends the
    // program": that part gives way.)
    ASSERT_TRUE(run.readUntil([](const std::string& shown) {
      return shown.find("\x1b]2;done: ") != std::string::npos;
    })) << run.shown();
    ASSERT_TRUE(waitsForKey(run.terminal()));
    ASSERT_TRUE(run.type("x"));
    ProgramEnd end = run.finish();
    ASSERT_EQ(end.status, 0) << end.errors;
    const std::string& shown = run.shown();
    EXPECT_EQ(shown.find(output), std::string::npos) << shown;
    EXPECT_EQ(end.errors.find('\x1b'), std::string::npos) << end.errors;
    // The title and row 26 name the result file, escaped.
    EXPECT_NE(shown.find("\x1b]2;done: " + shownResults), std::string::npos) << shown;
    EXPECT_NE(shown.find("\x1b[26;1Hdone: " + shownResults), std::string::npos) << shown;
    const std::string& account = onTheTerminal ? shown : end.errors;
    EXPECT_NE(account.find("sudoku-batch: results in " + shownResults + ": 1 record"),
              std::string::npos)
        << account;
    EXPECT_TRUE(folder.has("sol" + output + ".txt"));
  }
}

// A stop by signal while the collection is being prepared removes the
// preparation's temporaries (each as large as the collection) and leaves the
// user's collection whole. The signal goes as soon as a temporary is there;
// what is checked holds wherever the signal finds the run.
TEST(Safety, AStopDuringThePreparationLeavesNoTemporary) {
  ScratchFolder folder;
  std::string collection;
  const std::vector<std::string> lines = dataFileLines("data/sudoku17.txt");
  for (int copy = 0; copy < 4; ++copy) {
    for (const std::string& line : lines) collection += line + "\n";
  }
  folder.write("contsusc.txt", controlFile("big", "big"));
  folder.write("big.txt", collection);
  // On a terminal the batch waits for a key at its end: it is still running
  // when the signal comes.
  ProgramRun run(folder.path(), onTerminal());
  bool sawTemporary = false;
  // Until a temporary is there, or the preparation is over (the first report).
  ASSERT_TRUE(run.readUntil(
      [&](const std::string&) {
        sawTemporary = folder.has("big.txt.1.tmp") || folder.has("big.txt.2.tmp");
        return sawTemporary || folder.has("big1.txt");
      },
      ProgramRun::kPatience));
  ASSERT_FALSE(run.ended());
  run.signal(SIGINT);
  EXPECT_EQ(run.finish().status, 128 + SIGINT);
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
  }
  // The user's version is whole in the collection or, once it is replaced, in the backup.
  EXPECT_TRUE(folder.read("big.txt") == collection ||
              (folder.has("big.bak") && folder.read("big.bak") == collection));
  if (!sawTemporary) std::printf("the signal came after the preparation\n");
}

}  // namespace
}  // namespace sudoku::testing
