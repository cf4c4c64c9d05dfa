/*
 * Runs DiskFolder against real files, links, FIFOs and directories made in scratch folders. The
 * tests about refused names compare the text of the FileError and then look at the disk, since an
 * error alone would not show that nothing was written. The last test hands the folder a table of
 * calls that fail on demand and otherwise forward to the system's own. That table is steered
 * through static members shared by its functions, so they must be set again before each operation.
 */
#include "files/disk_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "files/file_error.h"
#include "tests/batch_runner.h"

namespace sudoku {
namespace {

// The expected value comes from std::filesystem, so its special cases hold here too: "dir" with
// "x" gives "dir/x", "dir" with the empty name gives "dir/", and an absolute name such as
// "/abs.txt" replaces the directory altogether.
TEST(DiskFolder, PathJoinsANameAsThePathLibraryDoes) {
  for (const char* directory : {".", "", "/", "dir", "dir/", "/a/b", "a//"}) {
    DiskFolder folder(directory);
    // A name too long to be held in the path object itself takes memory.
    const std::string longName(300, 'n');
    // 300 characters do not fit the 256 bytes of FullPath::small_, so the last name goes through
    // the other storage and must give the same text.
    for (const std::string& name : {std::string("contsusc.txt"), std::string(),
                                    std::string("/abs.txt"), std::string("x"), longName}) {
      EXPECT_EQ(folder.path(name), (std::filesystem::path(directory) / name).string())
          << "'" << directory << "' and '" << name << "'";
    }
  }
}

TEST(DiskFolder, FailuresNameTheFile) {
  testing::ScratchFolder scratch;
  DiskFolder folder(scratch.path());
  // The inner handler checks the wording and throws the error on, so that EXPECT_THROW still sees
  // it; an open that wrongly succeeds fails the test there, as nothing is thrown.
  EXPECT_THROW(
      {
        try {
          folder.openForReading("missing.txt");
        } catch (const FileError& error) {
          EXPECT_STREQ(error.what(), "cannot open 'missing.txt': No such file or directory");
          throw;
        }
      },
      FileError);
  std::filesystem::create_directory(scratch.path() / "dir.txt");
  // A directory can be opened for reading by the system call itself, so the refusal has to come
  // from a check of the file's kind.
  EXPECT_THROW(folder.openForReading("dir.txt"), FileError);
  folder.remove("missing.txt");  // already missing is fine
}

TEST(DiskFolder, NeverWritesThroughALinkOrIntoAFileOfTheWrongKind) {
  testing::ScratchFolder scratch;
  testing::ScratchFolder outside;
  outside.write("target.txt", "the user's file");
  DiskFolder folder(scratch.path());
  std::filesystem::create_symlink(outside.path() / "target.txt", scratch.path() / "link.txt");
  // Writing to /dev/full fails with ENOSPC, so an exception alone would not show that the link was
  // refused; the comparison of the message below tells the two apart.
  std::filesystem::create_symlink("/dev/full", scratch.path() / "full.txt");
  ASSERT_EQ(::mkfifo((scratch.path() / "fifo.txt").c_str(), 0644), 0);
  std::filesystem::create_directory(scratch.path() / "folder.txt");
  struct Case {
    const char* name;
    const char* kind;
  } cases[] = {{"link.txt", "a symbolic link"},
               {"full.txt", "a symbolic link"},
               {"fifo.txt", "a FIFO"},
               {"folder.txt", "a directory"}};
  for (const Case& c : cases) {
    std::string expected = std::string("'") + c.name + "': it is " + c.kind;
    // Each kind is tried by create, by append and by the check that opens nothing for writing; all
    // three must name the file and its kind in the same words.
    for (int way = 0; way < 3; ++way) {
      try {
        if (way == 0) folder.create(c.name).writeLine("x").close();
        if (way == 1) folder.append(c.name).writeLine("x").close();
        if (way == 2) folder.checkPlainOrMissing(c.name);
        // Reached only when the chosen call did not throw. ADD_FAILURE does not leave the test, so
        // the remaining ways and kinds are still tried.
        ADD_FAILURE() << c.name << " written, way " << way;
      } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
      }
    }
  }
  EXPECT_EQ(outside.read("target.txt"), "the user's file");
  // Creating a file removes the old one first, so an intact target is not enough: the link itself
  // must not have been swapped for a plain file either.
  EXPECT_TRUE(std::filesystem::is_symlink(scratch.path() / "link.txt"));
}

// Something that is not a plain file where replace() puts its temporary was
// not made by it: the error names it, and it is neither removed nor written.
TEST(DiskFolder, ReplaceNamesAndLeavesWhatStandsInItsTemporary) {
  testing::ScratchFolder scratch;
  testing::ScratchFolder outside;
  outside.write("target.txt", "the user's file");
  DiskFolder folder(scratch.path());
  enum class Kind { Link, Fifo, Directory };
  struct Case {
    const char* name;
    Kind made;
    const char* kind;
  } cases[] = {{"link.txt", Kind::Link, "a symbolic link"},
               {"fifo.txt", Kind::Fifo, "a FIFO"},
               {"dir.txt", Kind::Directory, "a directory"}};
  for (const Case& c : cases) {
    // The temporary of replace() is the name with ".tmp" added, so for "fifo.txt" the obstacle
    // stands at "fifo.txt.tmp". A change of that suffix in replace() has to be made here as well.
    const std::filesystem::path temporary = scratch.path() / (std::string(c.name) + ".tmp");
    switch (c.made) {
      case Kind::Link:
        std::filesystem::create_symlink(outside.path() / "target.txt", temporary);
        break;
      case Kind::Fifo:
        ASSERT_EQ(::mkfifo(temporary.c_str(), 0644), 0);
        break;
      case Kind::Directory:
        std::filesystem::create_directory(temporary);
        break;
    }
    // The file to be replaced is itself a plain one, which leaves the temporary as the only reason
    // to refuse. Its content "old" shows afterwards that the rename was never reached.
    scratch.write(c.name, "old");
    try {
      folder.replace(c.name, "new");
      ADD_FAILURE() << c.name << " replaced";
    } catch (const FileError& error) {
      EXPECT_EQ(std::string(error.what()), "cannot open '" + std::string(c.name) + ".tmp': it is " +
                                               c.kind + ", not a regular file");
    }
    EXPECT_EQ(scratch.read(c.name), "old");
    // symlink_status looks at the entry itself, so the link is judged by its own presence and not
    // by that of its target.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(temporary))) << c.name;
  }
  EXPECT_EQ(outside.read("target.txt"), "the user's file");
}

// A hard link is a second name for one file, so "again.txt" and "x.bak.1" are the same although
// their names differ. A missing name is the same as nothing and gives false, not an error.
TEST(DiskFolder, TellsFilesApart) {
  testing::ScratchFolder scratch;
  DiskFolder folder(scratch.path());
  scratch.write("x.bak.1", "older");
  scratch.write("x.bak.2", "newest");
  std::filesystem::create_hard_link(scratch.path() / "x.bak.1", scratch.path() / "again.txt");
  EXPECT_TRUE(folder.sameFile("x.bak.1", "again.txt"));
  EXPECT_FALSE(folder.sameFile("x.bak.1", "x.bak.2"));
  EXPECT_FALSE(folder.sameFile("x.bak.1", "missing.txt"));
}

// What each mode accepts in place of a regular file: a FIFO is refused at
// once (never waited on), a link only where the file is read as the user's.
TEST(DiskFolder, ModesRefuseWhatIsNotTheirs) {
  testing::ScratchFolder scratch;
  DiskFolder folder(scratch.path());
  scratch.write("real.txt", "content");
  std::filesystem::create_symlink("real.txt", scratch.path() / "link.txt");
  // No process ever opens the other end of this FIFO, so an ordinary blocking open would hang the
  // test instead of failing it.
  ASSERT_EQ(::mkfifo((scratch.path() / "fifo.txt").c_str(), 0600), 0);
  struct Case {
    const char* name;
    OpenMode mode;
    const char* error;  // "" when the open succeeds
  } cases[] = {
      {"link.txt", OpenMode::Read, ""},
      {"link.txt", OpenMode::ReadOwn, "it is a symbolic link, not a regular file"},
      {"link.txt", OpenMode::Update, "it is a symbolic link, not a regular file"},
      {"link.txt", OpenMode::Create, "it is a symbolic link, not a regular file"},
      {"link.txt", OpenMode::Append, "it is a symbolic link, not a regular file"},
      {"fifo.txt", OpenMode::Create, "it is a FIFO, not a regular file"},
      {"fifo.txt", OpenMode::Append, "it is a FIFO, not a regular file"},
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
    if (*c.error == 0) {
      EXPECT_EQ(message, "");
    } else {
      EXPECT_NE(message.find(std::string("'") + c.name + "': " + c.error), std::string::npos)
          << message;
    }
  }
  // One check after all the cases: neither the refused opens through the link nor the Update open,
  // which was accepted and closed without writing, may have changed the file.
  EXPECT_EQ(scratch.read("real.txt"), "content");
}

TEST(DiskFolder, HoldsTellsAFileOfTheFolderByItsIdentity) {
  testing::ScratchFolder scratch;
  DiskFolder folder(scratch.path());
  scratch.write("coll.txt", "x");
  // Same content as "coll.txt" on purpose: a comparison by bytes would take the two for one file,
  // a comparison by identity does not.
  scratch.write("other.txt", "x");
  std::filesystem::create_symlink(scratch.path() / "coll.txt", scratch.path() / "link.txt");
  EXPECT_TRUE(folder.holds("coll.txt", scratch.path() / "coll.txt"));
  EXPECT_TRUE(folder.holds("coll.txt", scratch.path() / "link.txt")) << "links are followed";
  EXPECT_FALSE(folder.holds("coll.txt", scratch.path() / "other.txt"));
  EXPECT_FALSE(folder.holds("missing.txt", scratch.path() / "coll.txt"));
}

// The name and sync calls of a folder on disk, failing with a chosen error a
// chosen number of times before they go through, as on a network or FUSE
// file system when signals come; only the call named `target` fails.
struct FlakyCalls {
  // DiskCalls holds plain function pointers, which cannot carry an object, so the settings and the
  // count are static and shared by all the functions below.
  static inline std::string target;
  static inline int failuresLeft = 0;
  static inline int error = 0;
  static inline int calls = 0;  // of the target, failed or not
  // Counts the call before deciding whether it fails, so the call that finally goes through is
  // counted too. Calls other than the target leave both count and errno alone.
  static bool fails(const char* call) {
    if (target != call) return false;
    ++calls;
    if (failuresLeft == 0) return false;
    --failuresLeft;
    errno = error;
    return true;
  }
  static int rename(const char* from, const char* to) {
    return fails("rename") ? -1 : systemDiskCalls().rename(from, to);
  }
  static int renameNoReplace(const char* from, const char* to) {
    return fails("renameNoReplace") ? -1 : systemDiskCalls().renameNoReplace(from, to);
  }
  static int unlink(const char* path) {
    return fails("unlink") ? -1 : systemDiskCalls().unlink(path);
  }
  static int fsync(int fd) { return fails("fsync") ? -1 : systemDiskCalls().fsync(fd); }
  static int syncfs(int fd) { return fails("syncfs") ? -1 : systemDiskCalls().syncfs(fd); }
};
// The entries are matched to the members of DiskCalls by position. rename and renameNoReplace,
// like fsync and syncfs, have the same type, so swapping them would compile without a word. The
// table has static storage and so outlives every folder made with it, as DiskCalls requires.
constexpr DiskCalls kFlakyCalls = {FlakyCalls::rename, FlakyCalls::renameNoReplace,
                                   FlakyCalls::unlink, FlakyCalls::fsync, FlakyCalls::syncfs};

// An interrupted call is made again until it goes through; any other failure
// is reported at once, naming the file.
TEST(DiskFolder, InterruptedNameAndSyncCallsAreMadeAgain) {
  struct Case {
    const char* call;
    std::function<void(DiskFolder&)> operation;
    std::function<bool(const testing::ScratchFolder&)> done;
    const char* named;  // in the message of a failure that is not an interruption
  } cases[] = {
      {"rename", [](DiskFolder& f) { f.rename("a.txt", "b.txt"); },
       [](const testing::ScratchFolder& s) { return s.read("b.txt") == "a" && !s.has("a.txt"); },
       "'b.txt'"},
      {"renameNoReplace", [](DiskFolder& f) { EXPECT_TRUE(f.renameIfFree("a.txt", "c.txt")); },
       [](const testing::ScratchFolder& s) { return s.read("c.txt") == "a" && !s.has("a.txt"); },
       "'c.txt'"},
      {"unlink", [](DiskFolder& f) { f.remove("a.txt"); },
       [](const testing::ScratchFolder& s) { return !s.has("a.txt"); }, "'a.txt'"},
      // replace() flushes its temporary before the rename.
      {"fsync", [](DiskFolder& f) { f.replace("a.txt", "new"); },
       [](const testing::ScratchFolder& s) { return s.read("a.txt") == "new"; }, "'a.txt'"},
      {"syncfs", [](DiskFolder& f) { f.syncAll(); },
       [](const testing::ScratchFolder& s) { return s.read("a.txt") == "a"; }, "cannot write"},
  };
  for (const Case& c : cases) {
    for (const int error : {EINTR, EIO}) {
      SCOPED_TRACE(std::string(c.call) + (error == EINTR ? ", interrupted" : ", EIO"));
      testing::ScratchFolder scratch;
      scratch.write("a.txt", "a");
      DiskFolder folder(scratch.path(), true, kFlakyCalls);
      FlakyCalls::target = c.call;
      FlakyCalls::calls = 0;
      FlakyCalls::error = error;
      // Three interruptions and then success make 4 calls. For EIO a single failure is enough: a
      // wrongful second try would succeed, and would show up as a missing message and a count of
      // 2.
      FlakyCalls::failuresLeft = error == EINTR ? 3 : 1;
      std::string message;
      try {
        c.operation(folder);
      } catch (const FileError& failure) {
        message = failure.what();
      }
      // From here on no call matches the target, so nothing done after the operation can fail on
      // purpose or add to the count.
      FlakyCalls::target.clear();
      if (error == EINTR) {
        EXPECT_EQ(message, "");
        EXPECT_TRUE(c.done(scratch));
        EXPECT_EQ(FlakyCalls::calls, 4);
      } else {
        // The quotes belong to the match: a message naming 'a.txt.tmp' does not contain "'a.txt'",
        // so a failed flush in replace() must be reported under the name the caller gave.
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        EXPECT_NE(message.find("Input/output error"), std::string::npos) << message;
        EXPECT_EQ(FlakyCalls::calls, 1);
      }
    }
  }
}

}  // namespace
}  // namespace sudoku
