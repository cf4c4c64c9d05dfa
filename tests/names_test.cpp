// No name in the control file can make the batch write over, delete or write
// through one of the user's files: the observed ways of losing a collection
// or a control file, each refused before anything is written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/easy_puzzles.h"
#include "tests/folder_snapshot.h"

namespace sudoku::testing {
namespace {

namespace fs = std::filesystem;

// Holds the digits alone, without a line end. The tests add "\r\n" when they write it as a
// collection line.
const std::string& kPuzzle = kEasyPuzzles[0];

struct NameCase {
  // Used as the last part of the test's name, so it must be unique in the table and hold letters,
  // digits and underscores only, as GoogleTest requires.
  const char* name;
  std::string collection;  // without ".txt"
  // The stem of the files the batch writes: "run1" gives the result file solrun1.txt, and its
  // report of number 1 can be nrun11.txt, the number following the stem directly.
  std::string output;
  // The report number the batch starts from. From 3 on, set2.txt is free to be the collection,
  // while kset15.txt is refused because number 15 is still to come.
  std::string report;
  // Runs once the control file and the collection are written, so it may link to them. A nullptr
  // row gives an empty function, which the test must check for, since calling one throws.
  std::function<void(const fs::path&)> setup;  // more in the folder; may be empty
  // The text without the leading "sudoku-batch: " and the final line end, both of which the test
  // adds before it compares the whole output.
  std::string message;                         // "" when the batch runs
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NameCase. Without it, a failing case would be shown as a dump of the object's bytes.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

// A link target that the batch must never create or write.
const std::string kOutside = "/nonexistent/sudoku-batch-names-test.txt";

// An empty fixture that ties the table to TEST_P. The table's cases are reported as
// Safety/ReservedName, so the plain TEST(ReservedName, ...) tests further down form a suite of
// their own, and a filter of ReservedName.* selects those without the table.
class ReservedName : public ::testing::TestWithParam<NameCase> {};

// Builds the folder of one row, runs the batch and compares both the message and the folder. The
// order matters: files, then setup, then the snapshot, then the run, so that a difference can come
// from the program alone.
TEST_P(ReservedName, IsRefusedBeforeAnythingIsWritten) {
  const NameCase& c = GetParam();
  ScratchFolder folder;
  // When the collection is named contsusc, collection and control file are one file. It has to
  // hold the control text, so no puzzle is written under that name.
  if (c.collection + ".txt" != "contsusc.txt")
    folder.write(c.collection + ".txt", kPuzzle + "\r\n");
  folder.write("contsusc.txt", controlFile(c.collection, c.output, c.report));
  if (c.setup) c.setup(folder.path());
  // Taken after setup, so that the links, directories and FIFOs it made belong to the state that
  // must survive the refusal.
  auto before = folderState(folder.path());
  RunResult run = runBatch(folder.path());
  // A row without a message expects a normal run, which changes the folder, so the comparison at
  // the end does not apply to it.
  if (c.message.empty()) {
    EXPECT_EQ(run.status, 0) << run.errors;
    return;
  }
  EXPECT_EQ(run.status, 2);
  // Equality, not a search: a second message, or a changed word in this one, fails the case.
  EXPECT_EQ(run.errors, "sudoku-batch: " + c.message + "\n");
  EXPECT_EQ(folderState(folder.path()), before);
}

// The stream is a temporary that closes at the end of the statement, so the content is in the file
// when the function returns. Binary mode leaves line ends as given. It takes a path because a
// setup function has no ScratchFolder to write through.
void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Returns a setup function that makes the link later, when the test runs. It must capture by copy:
// name and target may refer to temporaries of the table row, which are gone by then. The target
// need not exist, as creating a symbolic link does not look at it.
auto linkTo(const std::string& name, const fs::path& target) {
  return [=](const fs::path& folder) { fs::create_symlink(target, folder / name); };
}

// The rows are collection, output, report, setup and message. Rows that refuse something stand
// beside close ones that must run, such as a user's mine.txt.1.tmp against a leftover
// mine.txt.2.tmp; a change to the rules has to keep both sides.
INSTANTIATE_TEST_SUITE_P(
    Safety, ReservedName,
    ::testing::Values(
        // The collection under a name the batch writes.
        NameCase{"collection_named_test", "test", "run1", "1", nullptr,
                 "'contsusc.txt': the collection 'test.txt' would be the work file, which the "
                 "batch writes over or deletes; change line 1 so that the names differ"},
        NameCase{"collection_named_buffer", "buffer", "run1", "1", nullptr,
                 "'contsusc.txt': the collection 'buffer.txt' would be the buffer file, which the "
                 "batch writes over or deletes; change line 1 so that the names differ"},
        NameCase{"collection_is_the_result_file", "solr", "r", "1", nullptr,
                 "'contsusc.txt': the collection 'solr.txt' would be the result file, which the "
                 "batch writes over or deletes; change lines 1 and 3 so that the names differ"},
        NameCase{"collection_is_report_2", "set2", "set", "1", nullptr,
                 "'contsusc.txt': the collection 'set2.txt' would be the report of number 2, "
                 "which the batch writes over or deletes; change lines 1, 3 and 5 so that the "
                 "names differ"},
        NameCase{"collection_is_an_unsolvable_report", "nrun1", "run", "1", nullptr,
                 "'contsusc.txt': the collection 'nrun1.txt' would be the report of number 1, "
                 "which the batch writes over or deletes; change lines 1, 3 and 5 so that the "
                 "names differ"},
        NameCase{"collection_is_a_later_crusher_report", "kset15", "set", "3", nullptr,
                 "'contsusc.txt': the collection 'kset15.txt' would be the report of number 15, "
                 "which the batch writes over or deletes; change lines 1, 3 and 5 so that the "
                 "names differ"},
        NameCase{"collection_is_the_control_file", "contsusc", "run1", "1", nullptr,
                 "'contsusc.txt': the collection 'contsusc.txt' would be the control file, which "
                 "the batch writes over or deletes; change line 1 so that the names differ"},
        // A report number the batch has passed is no longer written.
        NameCase{"report_already_passed", "set2", "set", "3", nullptr, ""},
        // The same file under two names.
        NameCase{"result_file_a_second_name_of_the_collection", "mine", "run1", "1",
                 [](const fs::path& folder) {
                   // Both names now lead to the same file, so comparing the names "mine.txt" and
                   // "solrun1.txt" would not show the clash; the identity of the file has to be
                   // compared.
                   fs::create_hard_link(folder / "mine.txt", folder / "solrun1.txt");
                 },
                 "'contsusc.txt': the collection 'mine.txt' would be the result file "
                 "'solrun1.txt', which the batch writes over or deletes; change lines 1 and 3 so "
                 "that the names differ"},
        // Links and files of the wrong kind in place of a file the batch writes.
        NameCase{"result_file_is_a_link", "mine", "run1", "1", linkTo("solrun1.txt", kOutside),
                 "cannot open 'solrun1.txt': it is a symbolic link, not a regular file"},
        NameCase{"work_file_is_a_link", "mine", "run1", "1", linkTo("test.txt", kOutside),
                 "cannot open 'test.txt': it is a symbolic link, not a regular file"},
        NameCase{"report_is_a_link", "mine", "run1", "1", linkTo("nrun11.txt", kOutside),
                 "cannot open 'nrun11.txt': it is a symbolic link, not a regular file"},
        NameCase{"noprint_is_a_link", "mine", "not", "1", linkTo("noprint.txt", "/dev/null"),
                 "cannot open 'noprint.txt': it is a symbolic link, not a regular file"},
        // The batch's own temporaries: a link there stops the start before anything
        // is written, is named as it is, and is left where it was.
        NameCase{"control_temporary_is_a_link", "mine", "run1", "1",
                 linkTo("contsusc.txt.tmp", kOutside),
                 "cannot open 'contsusc.txt.tmp': it is a symbolic link, not a regular file"},
        NameCase{"collection_version_is_a_link", "mine", "run1", "1",
                 linkTo("mine.txt.1.tmp", kOutside),
                 "cannot open 'mine.txt.1.tmp': it is a symbolic link, not a regular file"},
        NameCase{"second_collection_version_is_a_directory", "mine", "run1", "1",
                 [](const fs::path& folder) { fs::create_directory(folder / "mine.txt.2.tmp"); },
                 "cannot open 'mine.txt.2.tmp': it is a directory, not a regular file"},
        NameCase{"backup_temporary_is_a_link", "mine", "run1", "1",
                 linkTo("mine.bak.tmp", kOutside),
                 "cannot open 'mine.bak.tmp': it is a symbolic link, not a regular file"},
        NameCase{"buffer_is_a_fifo", "mine", "run1", "1",
                 [](const fs::path& folder) {
                   // Opening a FIFO for reading normally waits for a writer, so a program that
                   // opened this before checking its kind could hang here. A failed ASSERT leaves
                   // just this lambda, and the test body goes on.
                   ASSERT_EQ(::mkfifo((folder / "buffer.txt").c_str(), 0644), 0);
                 },
                 "cannot open 'buffer.txt': it is a FIFO, not a regular file"},
        // A user's file under the name of a temporary of the collection is
        // refused, not deleted; what a stopped run left there is the batch's.
        NameCase{"users_file_at_a_collection_version", "mine", "run1", "1",
                 [](const fs::path& folder) { writeFile(folder / "mine.txt.1.tmp", "notes"); },
                 "'contsusc.txt': the file 'mine.txt.1.tmp' would be a temporary version of the "
                 "collection, which the batch writes over or deletes; change line 1 so that the "
                 "names differ"},
        NameCase{"users_file_at_the_backup_temporary", "mine", "run1", "1",
                 [](const fs::path& folder) { writeFile(folder / "mine.bak.tmp", "old"); },
                 "'contsusc.txt': the file 'mine.bak.tmp' would be the temporary of the "
                 "collection's backup, which the batch writes over or deletes; change line 1 so "
                 "that the names differ"},
        NameCase{"users_file_at_the_control_copy", "mine", "run1", "1",
                 [](const fs::path& folder) { writeFile(folder / "contsusc.txt.copy", "mine"); },
                 "'contsusc.txt': the file 'contsusc.txt.copy' would be the copy of the control "
                 "file, which the batch writes over or deletes; move or rename it"},
        NameCase{
            "users_file_at_the_control_copy_temporary", "mine", "run1", "1",
            [](const fs::path& folder) { writeFile(folder / "contsusc.txt.copy.tmp", "mine"); },
            "'contsusc.txt': the file 'contsusc.txt.copy.tmp' would be the temporary of the "
            "control file's copy, which the batch writes over or deletes; move or rename it"},
        NameCase{"version_a_stopped_run_left", "mine", "run1", "1",
                 [](const fs::path& folder) {
                   writeFile(folder / "mine.txt.2.tmp", kPuzzle);
                   // The sticky bit marks the file as one the batch made itself. The call replaces
                   // the whole mode, giving 01600; the mine.txt.1.tmp of an earlier row has no
                   // such mark and is refused as the user's.
                   fs::permissions(folder / "mine.txt.2.tmp", fs::perms::sticky_bit |
                                                                  fs::perms::owner_read |
                                                                  fs::perms::owner_write);
                 },
                 ""},
        NameCase{"backup_link_a_stopped_run_left", "mine", "run1", "1",
                 [](const fs::path& folder) {
                   // Here the backup's temporary is a second name of the collection itself, so the
                   // batch may clear it away. The earlier row with a separate file holding "old"
                   // under the same name is refused.
                   fs::create_hard_link(folder / "mine.txt", folder / "mine.bak.tmp");
                 },
                 ""},
        NameCase{"result_file_is_a_directory", "mine", "run1", "1",
                 [](const fs::path& folder) { fs::create_directory(folder / "solrun1.txt"); },
                 "cannot open 'solrun1.txt': it is a directory, not a regular file"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// Unlike kOutside, these link targets exist, so a write through a link would succeed and show up
// as changed text. The message is left unchecked, as the folder holds two links that could each be
// the one named.
TEST(ReservedName, LinkTargetOutsideTheFolderIsNeverWritten) {
  ScratchFolder folder;
  ScratchFolder outside;
  outside.write("results.txt", "the user's results");
  outside.write("report.txt", "the user's report");
  folder.write("contsusc.txt", controlFile("mine", "run1"));
  folder.write("mine.txt", kPuzzle + "\r\n");
  fs::create_symlink(outside.path() / "results.txt", folder.path() / "solrun1.txt");
  // The stem "run1" followed by report number 2: a report that comes later than number 1, so a
  // check of the first report alone would miss it.
  fs::create_symlink(outside.path() / "report.txt", folder.path() / "run12.txt");
  RunResult run = runBatch(folder.path());
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(outside.read("results.txt"), "the user's results");
  EXPECT_EQ(outside.read("report.txt"), "the user's report");
}

// With mine.bak and mine.bak.1 both taken, the user's backup has to move on to mine.bak.2, and
// mine.bak is then free for the batch's copy of the collection as it was before preparation.
TEST(ReservedName, AnEarlierBackupIsKeptUnderAFreeName) {
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mine", "run1"));
  folder.write("mine.txt", kPuzzle + "\r\n");
  folder.write("mine.bak", "the user's own backup");
  folder.write("mine.bak.1", "an older one");
  RunResult run = runBatch(folder.path());
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(folder.read("mine.bak"), kPuzzle + "\r\n");
  EXPECT_EQ(folder.read("mine.bak.1"), "an older one");
  EXPECT_EQ(folder.read("mine.bak.2"), "the user's own backup");
  // Preparation writes the last puzzle once more at the end, so a collection of one puzzle becomes
  // two equal lines.
  EXPECT_EQ(folder.read("mine.txt"), kPuzzle + "\r\n" + kPuzzle + "\r\n");
}

// A snapshot taken with hard links (cp -al) shares every file with the batch
// folder. A resumed batch, which appends to its result file and may cut it,
// is refused before it writes anything, naming the file; a new batch makes
// its files anew, which leaves the snapshot's files as they were.
TEST(ReservedName, AFileSharedWithASnapshotIsNeverChangedThere) {
  const std::string second =
      "200080300060070084030500209000105408000000000402706000301007040720040060004010003";
  ScratchFolder folder;
  folder.write("contsusc.txt", controlFile("mine", "run1"));
  folder.write("mine.txt", kPuzzle + "\r\n" + second + "\r\n");
  // A full run first, so that solrun1.txt exists and the resumed batch below has a result file to
  // append to.
  ASSERT_EQ(runBatch(folder.path()).status, 0);
  // The resumed case has to come first: it is refused and leaves the folder as it was, whereas the
  // new batch replaces the files it would need.
  for (bool resumed : {true, false}) {
    SCOPED_TRACE(resumed ? "resumed batch" : "new batch");
    folder.write("contsusc.txt", resumed
                                     ? "mine\r\n-\r\nrun1\r\n-\r\n 2\r\n-\r\n 2\r\n-\r\n 3\r\n-\r\n"
                                     : controlFile("mine", "run1"));
    // Puts a work file in the folder, so that the snapshot shares that one as well and the new
    // batch is tested on it too.
    folder.write("test.txt", "work");
    ScratchFolder snapshot;
    // Hard links cannot cross file systems, so both scratch folders must lie on the same one.
    for (const auto& [name, content] : folder.files())
      fs::create_hard_link(folder.path() / name, snapshot.path() / name);
    // Read before the run, because a write in place would change the text under both names at
    // once. Replacing a file in the batch folder gives that name a new file and leaves the
    // snapshot's text alone.
    const auto kept = snapshot.files();
    const auto before = folderState(folder.path());
    RunResult run = runBatch(folder.path());
    EXPECT_EQ(snapshot.files(), kept);
    if (resumed) {
      EXPECT_EQ(run.status, 2);
      // Two names: the one in the batch folder and the one in the snapshot.
      EXPECT_NE(run.errors.find("cannot write 'solrun1.txt': it has 2 names (hard links)"),
                std::string::npos)
          << run.errors;
      EXPECT_EQ(folderState(folder.path()), before);
    } else {
      EXPECT_EQ(run.status, 0) << run.errors;
    }
  }
}

// Follows symbolic links. The mask 07777 keeps the sticky bit as well as the usual nine, so a
// temporary's mark left on a finished file would show: 01640 is not 0640. A missing file gives
// 07777, which matches none of the modes expected below.
unsigned permissionsOf(const fs::path& path) {
  return static_cast<unsigned>(fs::status(path).permissions()) & 07777;
}

// New versions of the collection and the control file, and the backup, keep
// the permissions of the files they replace or copy: a private collection
// stays private, also one reached through a link and copied into the backup.
TEST(PrivateFiles, NewVersionsAndBackupsKeepThePermissionsOfWhatTheyReplace) {
  // The usual mask, under which new files would be readable by all.
  struct Mask {
    // The mask belongs to the process and is inherited by the programs it starts, so it reaches
    // the batch. Under 022 a file created with mode 0666 ends up 0644, readable by all, unless its
    // mode is set on purpose.
    mode_t saved = ::umask(022);
    // Restores the mask also when an ASSERT returns early; otherwise later tests in this process
    // would run under 022.
    ~Mask() { ::umask(saved); }
  } mask;
  // The heading and the remark are not puzzle digits, so preparation has to rewrite the
  // collection, which brings about the new version and the backup that are checked here.
  const std::string collection = "my puzzles\r\n" + kPuzzle + " a remark\r\n";
  {
    SCOPED_TRACE("prepared in place");
    ScratchFolder folder;
    folder.write("contsusc.txt", controlFile("mine", "run1"));
    folder.write("mine.txt", collection);
    fs::permissions(folder.path() / "contsusc.txt", fs::perms(0600));
    // A different mode from the control file's 0600, so that a mode taken from the wrong file
    // would be noticed: the backup must get 0640, that of the collection.
    fs::permissions(folder.path() / "mine.txt", fs::perms(0640));
    RunResult run = runBatch(folder.path());
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(folder.read("mine.bak"), collection);
    EXPECT_EQ(permissionsOf(folder.path() / "contsusc.txt"), 0600u);
    EXPECT_EQ(permissionsOf(folder.path() / "mine.txt"), 0640u);
    EXPECT_EQ(permissionsOf(folder.path() / "mine.bak"), 0640u);
  }
  {
    SCOPED_TRACE("reached through a link");
    ScratchFolder folder;
    ScratchFolder elsewhere;
    elsewhere.write("private.txt", collection);
    fs::permissions(elsewhere.path() / "private.txt", fs::perms(0600));
    folder.write("contsusc.txt", controlFile("mine", "run1"));
    // The collection may be a link, unlike the files the batch writes its results to. The private
    // mode is on the target, so the batch has to take it from there and not from the link.
    fs::create_symlink(elsewhere.path() / "private.txt", folder.path() / "mine.txt");
    RunResult run = runBatch(folder.path());
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(folder.read("mine.bak"), collection);
    // The prepared version must not be written through the link: the file elsewhere keeps the
    // user's text.
    EXPECT_EQ(elsewhere.read("private.txt"), collection);
    EXPECT_EQ(permissionsOf(folder.path() / "mine.bak"), 0600u);
    EXPECT_EQ(permissionsOf(folder.path() / "mine.txt"), 0600u);
  }
  {
    SCOPED_TRACE("--new --force");
    ScratchFolder folder;
    folder.write("in.src", kPuzzle + "\n");
    folder.write("contsusc.txt", controlFile("mine", "run1"));
    folder.write("mine.txt", collection);
    fs::permissions(folder.path() / "contsusc.txt", fs::perms(0600));
    fs::permissions(folder.path() / "mine.txt", fs::perms(0600));
    RunResult run = runBatch(folder.path(), {"--new", "in.src", "--name", "mine", "--force"});
    ASSERT_EQ(run.status, 0) << run.errors;
    // Makes sure the collection was really replaced; an untouched file would pass the permission
    // checks that follow without testing anything.
    EXPECT_NE(folder.read("mine.txt"), collection);
    EXPECT_EQ(permissionsOf(folder.path() / "contsusc.txt"), 0600u);
    EXPECT_EQ(permissionsOf(folder.path() / "mine.txt"), 0600u);
  }
}

}  // namespace
}  // namespace sudoku::testing
