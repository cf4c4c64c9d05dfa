// Another user in a folder that others can write: the built program run as
// one scratch user while a second one has put files and links there. A file
// of theirs at a name the batch writes is refused, naming them, and never
// written into; a control file, collection or link of theirs is not read
// unless the user allows it. Acting as two users takes root: without it the
// tests are skipped.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "files/file_error.h"
#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/easy_puzzles.h"
#include "tests/program_run.h"
#include "tests/test_data.h"

namespace sudoku::testing {
namespace {

namespace fs = std::filesystem;

// Users and a group that no account on the machine needs to have.
constexpr uid_t kYou = 61001;
constexpr uid_t kOther = 61002;
constexpr gid_t kGroup = 61000;

const std::string kCollection = collectionText({kEasyPuzzles[0], kEasyPuzzles[1], kEasyPuzzles[2]});
// A private line whose first 81 characters without a blank the preparation
// would keep as a puzzle.
const std::string kSecret = "token:AKIA" + std::string(90, 'S') + "\n";

void own(const fs::path& path, uid_t user) { ASSERT_EQ(::lchown(path.c_str(), user, kGroup), 0); }

uid_t ownerOf(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
}

// The program run as `user` in `folder`; with `trust`, the variable that lets
// it read the files of others is set.
ProgramEnd runAs(const fs::path& folder, uid_t user, bool trust = false) {
  ProgramStart start;
  start.environment[kTrustOthersVariable] = trust ? std::optional<std::string>("1") : std::nullopt;
  start.inChild = [user] {
    const gid_t group = kGroup;
    if (::setgroups(1, &group) != 0 || ::setgid(kGroup) != 0 || ::setuid(user) != 0) ::_exit(126);
  };
  ProgramRun run(folder, start);
  return run.finish();
}

// Why the tests cannot act as two users here, or "" when they can: it takes
// root, and a scratch user must reach the program and the scratch folders.
std::string cannotActAsTwoUsers() {
  if (::geteuid() != 0) return "acting as two users needs root";
  const pid_t child = ::fork();
  if (child == 0) {
    const gid_t group = kGroup;
    if (::setgroups(1, &group) != 0 || ::setgid(kGroup) != 0 || ::setuid(kYou) != 0) ::_exit(1);
    const bool reaches = ::access(SUDOKU_BINARY, X_OK) == 0 &&
                         ::access(fs::temp_directory_path().c_str(), X_OK) == 0;
    ::_exit(reaches ? 0 : 2);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return "cannot start a child";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "a scratch user cannot reach the program or the temporary folder";
  return "";
}

// A batch of yours: the control file and the collection, your own files.
void yourBatch(const ScratchFolder& folder, const std::string& control) {
  folder.write("contsusc.txt", control);
  folder.write("mypuzzles.txt", kCollection);
  own(folder.path() / "contsusc.txt", kYou);
  own(folder.path() / "mypuzzles.txt", kYou);
}

// A shared folder: /tmp-like (everyone writes, only owners remove), or a
// group's (the group writes, you own the folder).
void share(const ScratchFolder& folder, bool sticky) {
  own(folder.path(), sticky ? 0 : kYou);
  fs::permissions(folder.path(),
                  sticky ? static_cast<fs::perms>(01777) : static_cast<fs::perms>(02775));
}

struct PlantedCase {
  const char* name;
  bool sticky;                // the folder is /tmp-like, else a group's
  const char* planted;        // the other user's file
  const char* position;       // control lines 5 and 7
  bool refusedBeforeWriting;  // at the start, else when the batch reaches it
};

void PrintTo(const PlantedCase& c, std::ostream* out) { *out << c.name; }

class TheirFile : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(TheirFile, AtANameTheBatchWritesIsRefusedNamingThemAndNeverWrittenInto) {
  if (const std::string why = cannotActAsTwoUsers(); !why.empty()) GTEST_SKIP() << why;
  const PlantedCase& c = GetParam();
  ScratchFolder folder;
  const std::string control = controlFile("mypuzzles", "run1", c.position, c.position, "0");
  yourBatch(folder, control);
  const std::string theirs = "their own text\n";
  folder.write(c.planted, theirs);
  own(folder.path() / c.planted, kOther);
  fs::permissions(folder.path() / c.planted, static_cast<fs::perms>(0666));
  share(folder, c.sticky);
  const auto before = folder.files();

  ProgramEnd end = runAs(folder.path(), kYou);
  EXPECT_EQ(end.status, 2) << end.errors;
  EXPECT_NE(end.errors.find("sudoku-batch: cannot write '" + std::string(c.planted) +
                            "': it belongs to uid 61002, and the batch writes only into files of "
                            "its own"),
            std::string::npos)
      << end.errors;
  EXPECT_EQ(end.errors.find("starting"), std::string::npos) << end.errors;
  EXPECT_EQ(folder.read(c.planted), theirs);
  EXPECT_EQ(ownerOf(folder.path() / c.planted), kOther);
  if (c.refusedBeforeWriting) {
    EXPECT_EQ(folder.files(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    AnotherUser, TheirFile,
    ::testing::Values(
        // A sticky folder keeps their file from being removed: the batch
        // opened it, cut it and wrote the report into it.
        PlantedCase{"report_in_a_sticky_folder", true, "run12.txt", "1", false},
        PlantedCase{"work_file_in_a_sticky_folder", true, "test.txt", "1", true},
        PlantedCase{"control_temporary_in_a_sticky_folder", true, "contsusc.txt.tmp", "1", true},
        // The earlier backup is set aside by a rename, which the folder refuses.
        PlantedCase{"backup_in_a_sticky_folder", true, "mypuzzles.bak", "1", false},
        // Not the results of a batch of yours that had ended.
        PlantedCase{"result_file_of_a_new_batch", false, "solrun1.txt", "1", true},
        // A resumed batch appends to its result file where it stands.
        PlantedCase{"result_file_of_a_resumed_batch", false, "solrun1.txt", "2", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReadCase {
  const char* name;
  // Sets up the folder beyond your batch; `secret` is your private file elsewhere.
  std::function<void(const ScratchFolder& folder, const fs::path& secret)> setUp;
  std::string refusal;  // the message after "sudoku-batch: ", "" when the batch runs
  bool trust = false;   // with the variable that allows it
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class WhereOthersWrite : public ::testing::TestWithParam<ReadCase> {};

// A member of the group puts in a control file whose collection is a link to
// your private file: the batch read it, and its start landed in the
// group-readable result file.
TEST_P(WhereOthersWrite, NoFileOrLinkOfAnotherUserIsReadUnlessAllowed) {
  if (const std::string why = cannotActAsTwoUsers(); !why.empty()) GTEST_SKIP() << why;
  const ReadCase& c = GetParam();
  ScratchFolder elsewhere;
  const fs::path secret = elsewhere.path() / "private.txt";
  elsewhere.write("private.txt", kSecret);
  own(secret, kYou);
  fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
  ScratchFolder folder;
  yourBatch(folder, controlFile("mypuzzles", "run1"));
  c.setUp(folder, secret);
  share(folder, false);

  ProgramEnd end = runAs(folder.path(), kYou, c.trust);
  if (c.refusal.empty()) {
    EXPECT_EQ(end.status, 0) << end.errors;
    EXPECT_TRUE(folder.has("solrun1.txt"));
  } else {
    EXPECT_EQ(end.status, 2) << end.errors;
    EXPECT_NE(end.errors.find("sudoku-batch: " + c.refusal +
                              ", in a folder that others can "
                              "write, and the batch reads only your own files there; to read it "
                              "all the same: SUDOKU_BATCH_TRUST_OTHERS=1 sudoku-batch\n"),
              std::string::npos)
        << end.errors;
    EXPECT_FALSE(folder.has("solrun1.txt"));
  }
  for (const auto& [name, content] : folder.files()) {
    if (fs::is_symlink(folder.path() / name)) continue;  // the other user's link
    EXPECT_EQ(content.find("AKIA"), std::string::npos) << name;
  }
}

void theirControlFile(const ScratchFolder& folder, const fs::path&) {
  own(folder.path() / "contsusc.txt", kOther);
  fs::permissions(folder.path() / "contsusc.txt", static_cast<fs::perms>(0666));
}

INSTANTIATE_TEST_SUITE_P(
    AnotherUser, WhereOthersWrite,
    ::testing::Values(ReadCase{"their_control_file", theirControlFile,
                               "cannot read 'contsusc.txt': it belongs to uid 61002"},
                      ReadCase{"their_link_as_the_collection",
                               [](const ScratchFolder& folder, const fs::path& secret) {
                                 folder.write("contsusc.txt", controlFile("secret", "run1"));
                                 own(folder.path() / "contsusc.txt", kYou);
                                 fs::create_symlink(secret, folder.path() / "secret.txt");
                                 own(folder.path() / "secret.txt", kOther);
                               },
                               "cannot read 'secret.txt': it is a symbolic link of uid 61002"},
                      ReadCase{"their_collection",
                               [](const ScratchFolder& folder, const fs::path&) {
                                 own(folder.path() / "mypuzzles.txt", kOther);
                                 fs::permissions(folder.path() / "mypuzzles.txt",
                                                 static_cast<fs::perms>(0666));
                               },
                               "cannot read 'mypuzzles.txt': it belongs to uid 61002"},
                      // A link of your own may lead to a file of anyone's: you chose it.
                      ReadCase{"your_link_to_their_collection",
                               [](const ScratchFolder& folder, const fs::path& secret) {
                                 const fs::path theirs = secret.parent_path() / "theirs.txt";
                                 std::filesystem::copy_file(folder.path() / "mypuzzles.txt",
                                                            theirs);
                                 own(theirs, kOther);
                                 fs::permissions(theirs, static_cast<fs::perms>(0666));
                                 fs::remove(folder.path() / "mypuzzles.txt");
                                 fs::create_symlink(theirs, folder.path() / "mypuzzles.txt");
                                 own(folder.path() / "mypuzzles.txt", kYou);
                               },
                               ""},
                      ReadCase{"their_control_file_allowed", theirControlFile, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sudoku::testing
