/*
 * Runs DiskFolder against real scratch directories and checks how failures reach the caller. The
 * tests cover the wording of an open error, a write error that surfaces only at close(), and what
 * the open modes accept. Messages are matched on the plain file name, followed in most cases by
 * the system's own reason.
 */
#include "platform/disk_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file_error.h"
#include "tests/batch_runner.h"

namespace sudoku {
namespace {

TEST(DiskFolder, FailuresNameTheFile) {
  testing::ScratchFolder scratch;
  DiskFolder folder(scratch.path());
  EXPECT_THROW(
      {
        try {
          folder.openForReading("missing.txt");
        } catch (const FileError& error) {
          EXPECT_STREQ(error.what(), "cannot open 'missing.txt': No such file or directory");
          // Rethrown so that the surrounding EXPECT_THROW still sees the FileError after its text
          // was checked.
          throw;
        }
      },
      FileError);
  std::filesystem::create_directory(scratch.path() / "dir.txt");
  EXPECT_THROW(folder.openForReading("dir.txt"), FileError);
  folder.remove("missing.txt");  // already missing is fine
}

TEST(DiskFolder, WritingToAFullDeviceThroughALinkFails) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  testing::ScratchFolder scratch;
  DiskFolder folder(scratch.path());
  std::filesystem::create_symlink("/dev/full", scratch.path() / "sol.txt");
  TextWriter out = folder.create("sol.txt");
  // These three bytes, x and CR LF, stay in the writer's buffer, so the device refuses them only
  // when close() flushes.
  out.writeLine("x");
  try {
    out.close();
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find("'sol.txt'"), std::string::npos) << error.what();
  }
}

// What each mode accepts in place of a regular file: a FIFO is refused at
// once (never waited on), a link only where the file is read as the user's.
TEST(DiskFolder, ModesRefuseWhatIsNotTheirs) {
  testing::ScratchFolder scratch;
  DiskFolder folder(scratch.path());
  scratch.write("real.txt", "content");
  std::filesystem::create_symlink("real.txt", scratch.path() / "link.txt");
  // Nothing opens the other end of this FIFO, so an open that waited would hang the test instead
  // of failing it.
  ASSERT_EQ(::mkfifo((scratch.path() / "fifo.txt").c_str(), 0600), 0);
  struct Case {
    const char* name;
    OpenMode mode;
    const char* error;  // "" when the open succeeds
  } cases[] = {
      {"link.txt", OpenMode::Read, ""},
      {"link.txt", OpenMode::ReadOwn, "Too many levels of symbolic links"},
      {"link.txt", OpenMode::Update, "Too many levels of symbolic links"},
      {"fifo.txt", OpenMode::Read, "it is a FIFO, not a regular file"},
      {"fifo.txt", OpenMode::Update, "it is a FIFO, not a regular file"},
      {"real.txt", OpenMode::Update, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(static_cast<int>(c.mode)));
    std::string message;
    try {
      folder.open(c.name, c.mode)->close();
    } catch (const FileError& error) {
      message = error.what();
    }
    // An empty expected text means that nothing may be thrown, so message must still be empty.
    if (*c.error == 0) {
      EXPECT_EQ(message, "");
    } else {
      EXPECT_NE(message.find(std::string("'") + c.name + "': " + c.error), std::string::npos)
          << message;
    }
  }
  // None of the opens, Update included, may have cut or changed the file.
  EXPECT_EQ(scratch.read("real.txt"), "content");
}

}  // namespace
}  // namespace sudoku
