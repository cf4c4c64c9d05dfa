// The program at the limits of its process: the commands besides the batch
// and --new, run with too little memory for their files, each say "out of
// memory" and end with status 3, as the batch does, write no file of their
// own, and never abort with a thread of the exact solver left behind; a
// batch under a limit of open files too low for it is refused before it
// writes anything, and one just high enough runs to its end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/program_run.h"
#include "tests/sanitizers.h"
#include "tests/test_data.h"

namespace sudoku::testing {
namespace {

namespace fs = std::filesystem;

const std::string kHeader =
    "07-01-2008\r\ns=simple (newspaper level); g=guessing required; d=more difficult; "
    "k=needs crusher; n=not solved\r\n\r\n";
const std::string kNines(81, '9');

// A distinct 81-digit puzzle line for each k (the digits of k, zeros before).
std::string puzzleLine(long k) {
  char line[96];
  std::snprintf(line, sizeof line, "%081ld", k);
  return line;
}

// Every name of the folder and its subfolders, with the size of each file.
std::vector<std::string> tree(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    names.push_back(fs::relative(entry.path(), folder).string() +
                    (entry.is_regular_file() ? " " + std::to_string(entry.file_size()) : ""));
  }
  std::sort(names.begin(), names.end());
  return names;
}

ProgramEnd runLimited(const ScratchFolder& folder, std::vector<std::string> arguments) {
  ProgramStart start;
  start.arguments = std::move(arguments);
  start.memoryLimit = rlim_t{12} << 20;
  return ProgramRun(folder.path(), start).finish();
}

TEST(OutOfMemory, CsvShardsAndMergeEndWithStatusThreeAndWriteNothing) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  // --csv: a first line of 7 MB, held whole until its line end.
  {
    ScratchFolder folder;
    folder.write("solrun.txt", kHeader + std::string(7 << 20, '1') + " n\r\n" + kNines + "\r\n");
    const auto before = tree(folder.path());
    const ProgramEnd ended = runLimited(folder, {"--csv", "solrun.txt"});
    EXPECT_EQ(ended.status, 3) << ended.errors;
    EXPECT_EQ(ended.errors, "sudoku-batch: out of memory\n");
    EXPECT_EQ(tree(folder.path()), before);
  }
  // --shards of a collection of 13 MB, and --merge of two shards that hold
  // 20,000 records (3.4 MB) each, made and run with memory enough (their
  // puzzles have fewer than 17 clues, which a batch records at once).
  for (const bool merge : {false, true}) {
    SCOPED_TRACE(merge ? "--merge" : "--shards");
    ScratchFolder folder;
    {
      std::ofstream out(folder.path() / "big.txt", std::ios::binary);
      for (long k = 1; k <= (merge ? 40000 : 160000); ++k) out << puzzleLine(k) << "\r\n";
    }
    folder.write("contsusc.txt", controlFile("big", "run"));
    if (merge) {
      const RunResult made = runBatch(folder.path(), {"--shards", "2", "parts"});
      ASSERT_EQ(made.status, 0) << made.errors;
      for (const char* shard : {"shard-1", "shard-2"}) {
        const RunResult ran = runBatch(folder.path() / "parts" / shard);
        ASSERT_EQ(ran.status, 0) << ran.errors;
      }
    }
    const auto before = tree(folder.path());
    const ProgramEnd ended =
        runLimited(folder, merge ? std::vector<std::string>{"--merge", "parts"}
                                 : std::vector<std::string>{"--shards", "2", "parts"});
    EXPECT_EQ(ended.status, 3) << ended.errors;
    EXPECT_EQ(ended.errors, "sudoku-batch: out of memory\n");
    EXPECT_EQ(tree(folder.path()), before);
    if (merge) {
      // With memory enough the same merge goes through: the limit was the fault.
      const RunResult merged = runBatch(folder.path(), {"--merge", "parts"});
      EXPECT_EQ(merged.status, 0) << merged.errors;
    }
  }
}

TEST(OpenFiles, ALimitBelowWhatTheBatchNeedsIsRefusedAndTheLeastRunsToTheEnd) {
  for (const rlim_t limit : {rlim_t{15}, rlim_t{16}}) {
    SCOPED_TRACE("ulimit -n " + std::to_string(limit));
    ScratchFolder folder;  // on the disk of the system's temporary folder
    std::string collection;
    for (std::string line : dataFileLines("data/top95.txt", 40)) {
      line.resize(81);
      for (char& ch : line) ch = ch == '.' ? '0' : ch;
      collection += line + "\r\n";
    }
    folder.write("mine.txt", collection);
    folder.write("contsusc.txt", controlFile("mine", "run"));
    const auto before = tree(folder.path());
    ProgramStart start;
    start.arguments = {"--jobs", "4"};
    start.limits = {{RLIMIT_NOFILE, limit}};
    const ProgramEnd ended = ProgramRun(folder.path(), start).finish();
    if (limit < 16) {
      EXPECT_EQ(ended.status, 2) << ended.errors;
      EXPECT_EQ(ended.errors,
                "sudoku-batch: the batch needs 16 open files at once, and this process may open "
                "only 15 (ulimit -n): run it after ulimit -n 16 or more\n");
      EXPECT_EQ(tree(folder.path()), before);
    } else {
      EXPECT_EQ(ended.status, 0) << ended.errors;
      EXPECT_EQ(folder.read("contsusc.txt"), controlFile("mine", "run"));
      const std::string results = folder.read("solrun.txt");
      EXPECT_EQ(std::count(results.begin(), results.end(), '\n'), 3 + 2 * 40) << ended.errors;
    }
  }
}

// yes 0 | sudoku-batch --new - --name y, on a file system of its own (a small
// tmpfs, mounted as root): the copy of the pipe stops with room to spare,
// says why, and leaves nothing.
TEST(FileSystemRoom, AnEndlessPipeStopsBeforeItFillsTheFileSystem) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  ScratchFolder scratch;
  const fs::path mounted = scratch.path() / "small";
  fs::create_directory(mounted);
  if (::mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=32m") != 0) {
    GTEST_SKIP() << "no tmpfs to be mounted here: " << std::strerror(errno);
  }
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ::signal(SIGPIPE, SIG_IGN);
  ProgramStart start;
  start.arguments = {"--new", "-", "--name", "y"};
  start.input = ends[0];
  ProgramEnd ended;
  {
    ProgramRun run(mounted, start);
    ::close(ends[0]);
    // As yes does, until the program stops reading.
    const std::string block(1 << 16, '\n');
    while (::write(ends[1], block.data(), block.size()) > 0) {
    }
    ::close(ends[1]);
    ended = run.finish();
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(mounted)) left.push_back(entry.path().string());
  ::umount2(mounted.c_str(), MNT_DETACH);
  EXPECT_EQ(ended.status, 2) << ended.errors;
  EXPECT_EQ(ended.errors.rfind("sudoku-batch: standard input is too large to copy into this "
                               "folder: after ",
                               0),
            0u)
      << ended.errors;
  EXPECT_TRUE(left.empty());
}

}  // namespace
}  // namespace sudoku::testing
