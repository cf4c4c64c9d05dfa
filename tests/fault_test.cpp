// Faults a user's machine can throw at a batch: a full disk, a folder that
// cannot be written, files of the wrong kind, absurd sizes and control files
// that break the one-field-per-line layout. Each must end in a clear error
// naming the file, or in a defined result, never in a crash or a hang, and
// the control file must stay a whole ten-line file.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/easy_puzzles.h"
#include "tests/program_run.h"
#include "tests/result_records.h"
#include "tests/test_data.h"

namespace sudoku::testing {
namespace {

namespace fs = std::filesystem;

const auto& kPuzzles = kEasyPuzzles;
const std::string kFreshControl = controlFile("mypuzzles", "run1");

std::string threePuzzles() {
  return kPuzzles[0] + "\r\n" + kPuzzles[1] + "\r\n" + kPuzzles[2] + "\r\n";
}

// The control file as the batch must always leave it.
::testing::AssertionResult isWholeControlFile(const std::string& text) {
  const std::string fault = controlFileFault(text, "mypuzzles", "run1");
  if (fault.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << fault;
}

// --- a full disk -----------------------------------------------------------

struct FullDiskCase {
  const char* name;
  const char* linkedFile;    // the file that is a link to /dev/full
  std::string controlAfter;  // the control file the run must leave
};

void PrintTo(const FullDiskCase& c, std::ostream* out) { *out << c.name; }

class LinkToFullDevice : public ::testing::TestWithParam<FullDiskCase> {};

// A link in place of a file the batch writes is refused, never written
// through: here a link to /dev/full, where a write would fail for want of space.
TEST_P(LinkToFullDevice, IsRefusedNamingTheFileAndKeepsTheControlFileWhole) {
  const FullDiskCase& c = GetParam();
  ScratchFolder folder;
  folder.write("contsusc.txt", kFreshControl);
  folder.write("mypuzzles.txt", threePuzzles() + kPuzzles[2] + "\r\n");
  fs::create_symlink("/dev/full", folder.path() / c.linkedFile);

  RunResult run = runBatch(folder.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find(std::string("'") + c.linkedFile + "': it is a symbolic link"),
            std::string::npos)
      << run.errors;
  std::string control = folder.read("contsusc.txt");
  EXPECT_TRUE(isWholeControlFile(control));
  EXPECT_EQ(control, c.controlAfter);
}

INSTANTIATE_TEST_SUITE_P(Faults, LinkToFullDevice,
                         ::testing::Values(
                             // The files of fixed names are checked at start-up.
                             FullDiskCase{"result_file", "solrun1.txt", kFreshControl},
                             FullDiskCase{"work_file", "test.txt", kFreshControl},
                             // So are the names of the first puzzle's reports.
                             FullDiskCase{"solution_report", "run11.txt", kFreshControl}),
                         [](const ::testing::TestParamInfo<FullDiskCase>& info) {
                           return info.param.name;
                         });

// A small file system that fills up in the middle of a batch: wherever the
// write fails, the error names a file and the control file stays whole.
TEST(FullDisk, SmallFileSystemFillingUpMidBatch) {
  ScratchFolder scratch;
  fs::path mountPoint = scratch.path() / "small";
  fs::create_directory(mountPoint);
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=48k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  struct Unmount {
    fs::path path;
    ~Unmount() { ::umount(path.c_str()); }
  } unmount{mountPoint};

  // Each report takes a page of its own: 48 KiB hold about a dozen files.
  const std::string collection = collectionText(dataPuzzles("easy50_oneline.txt", 30));
  std::ofstream(mountPoint / "contsusc.txt", std::ios::binary) << kFreshControl;
  std::ofstream(mountPoint / "mypuzzles.txt", std::ios::binary) << collection;

  // Its messages go outside the full file system, as the launcher keeps them.
  const ProgramEnd end = ProgramRun(mountPoint).finish();
  EXPECT_EQ(end.status, 2);
  const std::string& message = end.errors;
  size_t reason = message.find("': No space left on device");
  EXPECT_NE(reason, std::string::npos) << message;
  EXPECT_NE(message.rfind('\'', reason == std::string::npos ? 0 : reason - 1), std::string::npos)
      << message;
  std::ifstream in(mountPoint / "contsusc.txt", std::ios::binary);
  std::stringstream control;
  control << in.rdbuf();
  EXPECT_TRUE(isWholeControlFile(control.str()));
}

// --- a file size limit (ulimit -f) ------------------------------------------

struct SizeLimitCase {
  const char* name;
  const char* arguments;  // "" for a batch started on the folder as the test leaves it
  bool collectionThere;   // the user's collection of 3,000 puzzles and a control file
  rlim_t limit;           // bytes any one file may hold
  const char* fileNamed;  // the file the message names
};

void PrintTo(const SizeLimitCase& c, std::ostream* out) { *out << c.name; }

class SizeLimit : public ::testing::TestWithParam<SizeLimitCase> {};

// A write past the limit fails as a full disk does (EFBIG instead of the
// signal that would kill the program): the message names the file, the
// temporary being written is removed, and the control file stays whole.
TEST_P(SizeLimit, IsAFileErrorNamingTheFileAndLeavesNoTemporary) {
  const SizeLimitCase& c = GetParam();
  ScratchFolder scratch;
  const fs::path folder = scratch.path() / "batch";
  fs::create_directory(folder);
  // About 250 KB: over the limits below the collection or the result file.
  const std::string collection = collectionText(dataPuzzles("sudoku17.txt", 3000));
  scratch.write("puzzles.txt", collection);
  if (c.collectionThere) {
    std::ofstream(folder / "contsusc.txt", std::ios::binary) << kFreshControl;
    std::ofstream(folder / "mypuzzles.txt", std::ios::binary) << collection;
  }
  ProgramStart start;
  std::istringstream words(c.arguments);
  for (std::string word; words >> word;) {
    start.arguments.push_back(word == "SOURCE" ? (scratch.path() / "puzzles.txt").string() : word);
  }
  start.limits = {{RLIMIT_FSIZE, c.limit}};
  ProgramRun run(folder, start);
  const ProgramEnd end = run.finish();
  EXPECT_EQ(end.status, 2) << end.errors;
  EXPECT_NE(end.errors.find(std::string("'") + c.fileNamed + "': File too large"),
            std::string::npos)
      << end.errors;
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_NE(entry.path().extension().string(), ".tmp")
        << entry.path().filename() << " left behind";
  }
  if (c.collectionThere) {
    std::ifstream in(folder / "contsusc.txt", std::ios::binary);
    std::ostringstream control;
    control << in.rdbuf();
    EXPECT_TRUE(isWholeControlFile(control.str()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SizeLimit,
    ::testing::Values(
        // --new writes the collection over the limit.
        SizeLimitCase{"new_batch", "--new SOURCE --name mypuzzles", false, 100000, "mypuzzles.txt"},
        // The start prepares the user's collection into its temporary.
        SizeLimitCase{"preparation", "", true, 100000, "mypuzzles.txt.1.tmp"},
        // The collection fits; the result file outgrows the limit mid-batch.
        SizeLimitCase{"result_file", "", true, 300000, "solrun1.txt"}),
    [](const ::testing::TestParamInfo<SizeLimitCase>& info) { return info.param.name; });

// --- files of the wrong kind -------------------------------------------------

TEST(FileKind, ReadOnlyFolderIsRefusedWithTheFileNamed) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  ScratchFolder folder;
  folder.write("contsusc.txt", kFreshControl);
  folder.write("mypuzzles.txt", threePuzzles());
  auto before = folder.files();
  fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
  RunResult run = runBatch(folder.path());
  fs::permissions(folder.path(), fs::perms::owner_all);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find("cannot open 'solrun1.txt': Permission denied"), std::string::npos)
      << run.errors;
  EXPECT_EQ(folder.files(), before);
}

TEST(FileKind, DirectoryInPlaceOfTheCollection) {
  ScratchFolder folder;
  folder.write("contsusc.txt", kFreshControl);
  fs::create_directory(folder.path() / "mypuzzles.txt");
  RunResult run = runBatch(folder.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find("'mypuzzles.txt': Is a directory"), std::string::npos) << run.errors;
  EXPECT_EQ(folder.read("contsusc.txt"), kFreshControl);
  EXPECT_TRUE(fs::is_directory(folder.path() / "mypuzzles.txt"));
}

TEST(FileKind, DirectoryInPlaceOfTheControlFile) {
  ScratchFolder folder;
  fs::create_directory(folder.path() / "contsusc.txt");
  folder.write("mypuzzles.txt", threePuzzles());
  RunResult run = runBatch(folder.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find("'contsusc.txt': Is a directory"), std::string::npos) << run.errors;
  EXPECT_EQ(folder.read("mypuzzles.txt"), threePuzzles());
}

// Records of the result file after its three header lines: puzzle line and
// class, then the solution line.
struct Record {
  std::string puzzle;
  std::string code;
  std::string solution;
};

std::vector<Record> resultRecords(const std::string& text) {
  bool incomplete = false;
  std::vector<Record> records;
  for (const RecordText& record : readRecords(text, &incomplete)) {
    records.push_back({record.puzzle, record.code.substr(1), record.solution});
  }
  EXPECT_FALSE(incomplete) << "a record is cut short";
  return records;
}

TEST(FileKind, BinaryCollectionGivesOnlyPuzzlesAndTurnedAwayLines) {
  // Three puzzles, then bytes of every value: the noise becomes lines that the
  // 17-clue rule turns away, the puzzles are solved.
  std::mt19937 noise(7);
  std::string collection = threePuzzles();
  for (int k = 0; k < 64 * 1024; ++k) collection += static_cast<char>(noise() & 0xFF);
  ScratchFolder folder;
  folder.write("contsusc.txt", kFreshControl);
  folder.write("mypuzzles.txt", collection);

  RunResult run = runBatch(folder.path());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(folder.read("mypuzzles.bak"), collection);
  EXPECT_EQ(folder.read("contsusc.txt"), kFreshControl);
  std::vector<Record> records = resultRecords(folder.read("solrun1.txt"));
  ASSERT_GE(records.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(records[k].puzzle, kPuzzles[k]);
    EXPECT_EQ(records[k].code, "s");
  }
  for (size_t k = 3; k < records.size(); ++k) {
    EXPECT_EQ(records[k].code, "n") << records[k].puzzle;
    EXPECT_EQ(records[k].solution.find_first_not_of("16"), std::string::npos);
  }
}

// --- absurd sizes ----------------------------------------------------------

TEST(Size, HundredMegabyteLineIsCutToItsPuzzle) {
  // A puzzle followed by a blank and a 100 MB remark: the puzzle is kept.
  std::string collection = kPuzzles[0] + " " + std::string(100 << 20, 'x') + "\r\n" + kPuzzles[1];
  ScratchFolder folder;
  folder.write("contsusc.txt", kFreshControl);
  folder.write("mypuzzles.txt", collection);

  RunResult run = runBatch(folder.path());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(folder.read("mypuzzles.txt"),
            kPuzzles[0] + "\r\n" + kPuzzles[1] + "\r\n" + kPuzzles[1] + "\r\n");
  EXPECT_EQ(fs::file_size(folder.path() / "mypuzzles.bak"), collection.size());
  std::vector<Record> records = resultRecords(folder.read("solrun1.txt"));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].puzzle, kPuzzles[0]);
  EXPECT_EQ(records[1].puzzle, kPuzzles[1]);
}

TEST(Size, HundredMegabyteLineWithoutBlanksOrLineEnd) {
  // One field of 100 MB digits: its first 81 characters are the only line,
  // a full grid that no stage can make consistent.
  std::string collection(100 << 20, '5');
  ScratchFolder folder;
  folder.write("contsusc.txt", kFreshControl);
  folder.write("mypuzzles.txt", collection);

  RunResult run = runBatch(folder.path());
  ASSERT_EQ(run.status, 0) << run.errors;
  std::vector<Record> records = resultRecords(folder.read("solrun1.txt"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].puzzle, std::string(81, '5'));
  EXPECT_EQ(records[0].code, "n");
  EXPECT_EQ(records[0].solution, std::string(81, '9'));
}

// --- control files that break the layout -----------------------------------

struct ControlCase {
  const char* name;
  std::string control;
  const char* message;  // "" when the file is accepted
};

void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

class ControlLayout : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlLayout, IsRefusedBeforeAnythingIsWrittenOrKeptAsItIs) {
  const ControlCase& c = GetParam();
  ScratchFolder folder;
  folder.write("contsusc.txt", c.control);
  folder.write("mypuzzles.txt", threePuzzles());
  auto before = folder.files();
  RunResult run = runBatch(folder.path());
  if (*c.message != '\0') {
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("'contsusc.txt'"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_EQ(folder.files(), before);
  } else {
    // Accepted: the batch runs and writes the free lines back unchanged.
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(folder.read("contsusc.txt"), c.control);
    EXPECT_EQ(resultRecords(folder.read("solrun1.txt")).size(), 3u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ControlLayout,
    ::testing::Values(
        ControlCase{"comma_in_collection_name", controlFileWith(kFreshControl, 1, "my,puzzles"),
                    "line 1 holds a comma"},
        ControlCase{"comma_in_report_number", controlFileWith(kFreshControl, 5, "1,5"),
                    "line 5 holds a comma"},
        ControlCase{"comma_at_end_of_last_line", controlFileWith(kFreshControl, 10, "-,"),
                    "line 10 holds a comma"},
        ControlCase{"quoted_free_line", controlFileWith(kFreshControl, 4, "\"a, b\""),
                    "line 4 holds a comma or begins with a double quote"},
        ControlCase{"quoted_output_name", controlFileWith(kFreshControl, 3, "\"run1\""),
                    "line 3 holds a comma or begins with a double quote"},
        ControlCase{"quote_inside_a_free_line",
                    controlFileWith(kFreshControl, 2, "said \"hi\" twice"), ""},
        ControlCase{"blank_before_a_quote", controlFileWith(kFreshControl, 6, "  \"x"),
                    "line 6 holds a comma or begins with a double quote"}),
    [](const ::testing::TestParamInfo<ControlCase>& info) { return info.param.name; });

}  // namespace
}  // namespace sudoku::testing
