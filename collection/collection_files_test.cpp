#include "collection/collection_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>

#include "collection/preprocess.h"
#include "files/disk_folder.h"
#include "files/file_error.h"
#include "files/memory_folder.h"
#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/easy_puzzles.h"
#include "tests/test_session.h"

namespace sudoku {
namespace {

// The user's version is kept the same way whether the folder gives a file a
// second name (a hard link) or only a copy can keep it: the backup holds the
// bytes as they were, stays when the collection is replaced, and no
// temporary is left behind.
class KeptVersionOn : public ::testing::TestWithParam<bool> {};

TEST_P(KeptVersionOn, HoldsTheBytesAsTheyWereAndOutlivesTheReplacedCollection) {
  MemoryFolder folder;
  folder.setHardLinks(GetParam());
  const std::string original = "my puzzles\r\n" + std::string(200000, '7') + "\r\n";
  folder.write("c.txt", original);
  keepEarlierVersion(folder, noStopCleanup(), "c.txt", "c.bak");
  folder.replace("c.txt", "prepared\r\n");
  EXPECT_EQ(folder.files(),
            (std::map<std::string, std::string>{{"c.txt", "prepared\r\n"}, {"c.bak", original}}));
}

INSTANTIATE_TEST_SUITE_P(Folders, KeptVersionOn, ::testing::Values(true, false),
                         [](const auto& info) {
                           return std::string(info.param ? "HardLinks" : "CopyOnly");
                         });

// Only the copy writes: a failed write stops with the backup's name and leaves
// neither a backup nor a temporary, and the collection as it was.
TEST(KeptVersion, AFailedCopyNamesTheBackupAndLeavesNoPart) {
  MemoryFolder folder;
  folder.setHardLinks(false);
  const std::string original = std::string(300000, '5') + "\r\n";
  folder.write("c.txt", original);
  folder.failWrite(2, ENOSPC);
  try {
    keepEarlierVersion(folder, noStopCleanup(), "c.txt", "c.bak");
    ADD_FAILURE() << "the failed write went unnoticed";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find("c.bak"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("No space left on device"), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(folder.files(), (std::map<std::string, std::string>{{"c.txt", original}}));
}

// The whole preparation on a folder without hard links: the collection is
// rewritten and the user's version is in the backup.
TEST(KeptVersion, PreparationWithoutHardLinksKeepsTheUsersVersion) {
  testing::TestSession test;
  test.scratch.setHardLinks(false);
  const std::string& puzzle = testing::kEasyPuzzles[0];
  const std::string original = "my puzzles\r\n" + puzzle + " a remark\r\n";
  test.scratch.write("contsusc.txt", testing::controlFile("coll", "run"));
  test.scratch.write("coll.txt", original);
  preprocessCollection(test.session);
  EXPECT_EQ(test.scratch.read("coll.txt"), puzzle + "\r\n" + puzzle + "\r\n");
  EXPECT_EQ(test.scratch.read("coll.bak"), original);
}

TEST(KeptVersion, AnEarlierBackupIsSetAsideUnderTheFirstFreeName) {
  testing::ScratchFolder scratch;
  DiskFolder folder(scratch.path());
  EXPECT_EQ(setAside(folder, "x.bak"), "");
  scratch.write("x.bak", "newest");
  scratch.write("x.bak.1", "older");
  EXPECT_EQ(setAside(folder, "x.bak"), "x.bak.2");
  EXPECT_FALSE(scratch.has("x.bak"));
  EXPECT_EQ(scratch.read("x.bak.1"), "older");
  EXPECT_EQ(scratch.read("x.bak.2"), "newest");
}

// A file the user made read-only is refused before the batch changes it,
// in either folder, even where the system would let the program write it
// (root); a missing one is named as missing.
TEST(UserFiles, AFileWithoutWritePermissionIsRefusedByName) {
  struct Case {
    unsigned permissions;
    std::string refusal;  ///< "" when the file may be changed
  };
  const Case cases[] = {{0644, ""},
                        {0200, ""},
                        {0444, "cannot write 'c.txt': Permission denied"},
                        {0, "cannot write 'c.txt': Permission denied"}};
  auto refusalOf = [](Folder& folder, const std::string& name) -> std::string {
    try {
      checkUserMayChange(folder, name);
      return "";
    } catch (const FileError& error) {
      return error.what();
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.permissions);
    MemoryFolder memory;
    memory.write("c.txt", "x");
    memory.open("c.txt", OpenMode::Update)->setPermissions(c.permissions);
    EXPECT_EQ(refusalOf(memory, "c.txt"), c.refusal);
    testing::ScratchFolder scratch;
    scratch.write("c.txt", "x");
    std::filesystem::permissions(scratch.path() / "c.txt",
                                 static_cast<std::filesystem::perms>(c.permissions));
    DiskFolder disk(scratch.path());
    // Another user than root is refused by the system as well, with the same message.
    EXPECT_EQ(refusalOf(disk, "c.txt"), c.refusal);
    EXPECT_EQ(refusalOf(memory, "m.txt"), "cannot open 'm.txt': No such file or directory");
    EXPECT_EQ(refusalOf(disk, "m.txt"), "cannot open 'm.txt': No such file or directory");
  }
}

}  // namespace
}  // namespace sudoku
