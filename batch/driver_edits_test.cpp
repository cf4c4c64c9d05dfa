// Edits of the control file during a run, on the disk: the program's next
// save must not undo them, also when the edit leaves the file's size, time
// and identity as they were (written in place within one tick of the file
// system's clock) and when it comes during the last puzzle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "batch/driver.h"
#include "files/disk_folder.h"
#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/test_data.h"
#include "tests/test_session.h"

namespace sudoku {
namespace {

constexpr uint64_t kPuzzles = 6;

// Writes "x" over line 2 ("-") in place, and gives the file back the times
// it had, as an edit within the same tick of a coarse clock leaves them.
void editLineTwoInPlace(const std::filesystem::path& file) {
  struct stat before;
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const size_t lineTwo = std::string("coll\r\n").size();
  EXPECT_EQ(::pwrite(fd, "x", 1, static_cast<off_t>(lineTwo)), 1);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  EXPECT_EQ(::futimens(fd, times), 0);
  ::close(fd);
}

// Edits the control file when the puzzle at `at` starts.
struct Editor : BatchObserver {
  Editor(std::filesystem::path file, uint64_t at, bool byRename)
      : file(std::move(file)), at(at), byRename(byRename) {}
  void puzzleStarted(uint64_t position, uint64_t, const std::string&) override {
    if (position != at) return;
    if (!byRename) {
      editLineTwoInPlace(file);
      return;
    }
    // An editor's way: the new text written beside the file and renamed over it.
    const std::filesystem::path beside = file.string() + ".edit";
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.replace(text.find("\r\n-\r\n"), 5, "\r\nx\r\n");
    std::ofstream(beside, std::ios::binary) << text;
    std::filesystem::rename(beside, file);
  }
  std::filesystem::path file;
  uint64_t at;
  bool byRename;
};

struct EditCase {
  const char* name;
  uint64_t at;  // the puzzle during which the edit comes
  bool byRename;
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class ControlFileEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(ControlFileEdit, DuringTheRunIsNotUndoneByTheNextSave) {
  const EditCase& c = GetParam();
  testing::ScratchFolder scratch;
  scratch.write("contsusc.txt", testing::controlFile("coll", "run"));
  scratch.write("coll.txt",
                testing::collectionText(testing::dataPuzzles("easy50_oneline.txt", kPuzzles)));
  DiskFolder folder(scratch.path());
  Screen screen;
  FixedClock clock;
  MersenneRandomSource random;
  FakeKeyboard keyboard;
  Session session{folder, screen, clock, random, keyboard, noStopCleanup()};
  Editor editor(scratch.path() / "contsusc.txt", c.at, c.byRename);
  BatchDriver driver(session);
  driver.setObserver(&editor);
  driver.run();

  const std::vector<std::string> lines = testing::splitLines(scratch.read("contsusc.txt"));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[1], "x") << "the edit was undone";
  EXPECT_EQ(lines[6], "1");  // the batch ended all the same
  // Every puzzle was solved once.
  EXPECT_EQ(testing::splitLines(scratch.read("solrun.txt")).size(), 3 + 2 * kPuzzles);
}

INSTANTIATE_TEST_SUITE_P(Cases, ControlFileEdit,
                         ::testing::Values(EditCase{"InPlaceMidway", 3, false},
                                           EditCase{"InPlaceDuringTheLastPuzzle", kPuzzles, false},
                                           EditCase{"ByRenameMidway", 3, true},
                                           EditCase{"ByRenameDuringTheLastPuzzle", kPuzzles, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sudoku
