/*
 * Checks how the program's words become a CommandLine, and how the program itself is named in the
 * commands its messages propose. Most cases are rows of one table: parse() splits a row's text at
 * blanks and hands the words to parseCommandLine, and a single parameterized test compares the
 * result. Words that splitting cannot produce, such as an empty one or a name with a blank, are
 * passed as argv arrays written out in the tests. The tests share no state, so they can run in any
 * order.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "text/escape.h"

namespace sudoku {
namespace {

// One row of the table. A row with an error text expects a refusal, and then its action and jobs
// are not compared, so a wrong value there goes unnoticed.
struct ArgumentsCase {
  const char* arguments;  // split at blanks
  CommandLine::Action action;
  // Compared for Batch and NewBatch alone, where 0 means that no count was given. The row "--csv
  // -j 3" therefore holds 0 although the parsed count is 3.
  int jobs;
  // The whole message, compared exactly; "" for arguments that are accepted. It must not be null,
  // since the test reads its first character.
  const char* error;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ArgumentsCase. Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const ArgumentsCase& c, std::ostream* out) { *out << '"' << c.arguments << '"'; }

// Puts a program name before the words, as in a real argv, so "" gives a count of 1 and "-j 4" a
// count of 3. Runs of blanks count as one separator, which is why no empty word can come from
// here. The words are destroyed on return, so the result must not point into them.
CommandLine parse(const std::string& arguments) {
  std::vector<std::string> words = {"sudoku-batch"};
  std::istringstream split(arguments);
  for (std::string word; split >> word;) words.push_back(word);
  // Filled only once `words` is complete: a later push_back could move the strings and leave these
  // pointers dangling.
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  // No null pointer ends this array, unlike the argv of main, so the parser has to stop by the
  // count.
  return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

using Action = CommandLine::Action;

class Arguments : public ::testing::TestWithParam<ArgumentsCase> {};

// The file after --csv is optional, so an option that follows is not taken for it, and the file
// may still come after that option's own value.
TEST(CommandLine, CsvTakesTheFileThatFollowsAndItsJobs) {
  // An empty csvFile is how a --csv without a file is told apart.
  EXPECT_EQ(parse("--csv").csvFile, "");
  EXPECT_EQ(parse("--csv dir/solrun.txt").csvFile, "dir/solrun.txt");
  const CommandLine line = parse("--csv -j 3 solrun.txt");
  EXPECT_EQ(line.error, "");
  EXPECT_EQ(line.csvFile, "solrun.txt");
  EXPECT_EQ(line.jobs, 3);
  EXPECT_EQ(parse("-j 3 --csv solrun.txt").jobs, 3);
  EXPECT_EQ(parse("-j 3 --csv solrun.txt").csvFile, "solrun.txt");
  EXPECT_TRUE(parse("--csv solrun.txt --solutions").solutionsOnly);
  EXPECT_FALSE(parse("--csv solrun.txt").solutionsOnly);
}

// --force between --merge and its folder is not taken for the folder. The folder is thus still
// awaited after other options, and found missing only when the words run out, as the table's
// "--merge --force" shows.
TEST(CommandLine, MergeTakesItsFolderAndForceInEitherOrder) {
  for (const char* arguments : {"--merge --force dir", "--merge dir --force"}) {
    const CommandLine line = parse(arguments);
    EXPECT_EQ(line.error, "") << arguments;
    EXPECT_EQ(line.shardFolder, "dir") << arguments;
    EXPECT_TRUE(line.force) << arguments;
  }
  // --shards has two values, the count and the folder, and another option with its value may stand
  // between them.
  EXPECT_EQ(parse("--shards 3 -j 2 dir").shardFolder, "dir");
}

TEST_P(Arguments, AreTakenAsMostProgramsTakeThem) {
  const ArgumentsCase& c = GetParam();
  CommandLine line = parse(c.arguments);
  EXPECT_EQ(line.error, c.error);
  // The action of a refused row is only a filler, so the comparison ends here.
  if (*c.error != '\0') return;
  EXPECT_EQ(line.action, c.action);
  if (c.action == Action::Batch || c.action == Action::NewBatch) {
    EXPECT_EQ(line.jobs, c.jobs);
  }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Arguments,
    ::testing::Values(
        ArgumentsCase{"", Action::Batch, 0, ""}, ArgumentsCase{"--help", Action::Help, 0, ""},
        ArgumentsCase{"-h", Action::Help, 0, ""},
        ArgumentsCase{"--version", Action::Version, 0, ""},
        // Help and the version win over the other arguments.
        ArgumentsCase{"--jobs 2 --help", Action::Help, 0, ""},
        ArgumentsCase{"--help --jobs abc", Action::Help, 0, ""},
        ArgumentsCase{"--new in.txt -h", Action::Help, 0, ""},
        ArgumentsCase{"--help --help", Action::Help, 0, ""},
        ArgumentsCase{"--jobs 3 --version", Action::Version, 0, ""},
        // An argument refused before them stays refused.
        ArgumentsCase{"--bogus --help", Action::Batch, 0, "unknown argument '--bogus'"},
        // The job count in each usual spelling.
        ArgumentsCase{"--jobs 4", Action::Batch, 4, ""},
        ArgumentsCase{"--jobs=4", Action::Batch, 4, ""},
        ArgumentsCase{"-j 4", Action::Batch, 4, ""}, ArgumentsCase{"-j4", Action::Batch, 4, ""},
        ArgumentsCase{"-j1024", Action::Batch, 1024, ""},
        ArgumentsCase{"-j0", Action::Batch, 0,
                      "--jobs needs a whole number from 1 to 1024, not '0'"},
        ArgumentsCase{"-jx", Action::Batch, 0,
                      "--jobs needs a whole number from 1 to 1024, not 'x'"},
        ArgumentsCase{"--jobs 0", Action::Batch, 0,
                      "--jobs needs a whole number from 1 to 1024, not '0'"},
        ArgumentsCase{"--jobs abc", Action::Batch, 0,
                      "--jobs needs a whole number from 1 to 1024, not 'abc'"},
        ArgumentsCase{"--jobs 1025", Action::Batch, 0,
                      "--jobs needs a whole number from 1 to 1024, not '1025'"},
        ArgumentsCase{"--jobs 04", Action::Batch, 0,
                      "--jobs needs a whole number from 1 to 1024, not '04'"},
        ArgumentsCase{"--jobs", Action::Batch, 0, "--jobs needs a value"},
        ArgumentsCase{"-j", Action::Batch, 0, "-j needs a value"},
        ArgumentsCase{"--new in.txt --run -j2", Action::NewBatch, 2, ""},
        ArgumentsCase{"--new a --new b", Action::NewBatch, 0, "--new is given twice"},
        ArgumentsCase{"--force", Action::Batch, 0, "--force goes with --new FILE or --merge DIR"},
        ArgumentsCase{"extra", Action::Batch, 0,
                      "unknown argument 'extra'; to make a batch from a puzzle file: sudoku-batch "
                      "--new extra"},
        ArgumentsCase{"--new a.txt extra", Action::NewBatch, 0, "unknown argument 'extra'"},
        // Shards: made, then merged (--force only there).
        ArgumentsCase{"--shards 4 dir", Action::Shards, 0, ""},
        ArgumentsCase{"--merge dir --force", Action::Merge, 0, ""},
        ArgumentsCase{"--merge --force dir", Action::Merge, 0, ""},
        ArgumentsCase{"--merge --force", Action::Merge, 0, "--merge needs a value"},
        ArgumentsCase{"--merge a b", Action::Merge, 0, "unknown argument 'b'"},
        ArgumentsCase{"--shards 0 dir", Action::Batch, 0,
                      "--shards needs a whole number from 1 to 1024, not '0'"},
        ArgumentsCase{"--shards 4", Action::Shards, 0, "--shards needs a value"},
        ArgumentsCase{"--merge dir --name x", Action::Merge, 0,
                      "--name, --output and --run go with --new FILE"},
        ArgumentsCase{"--shards 2 a --force", Action::Shards, 0,
                      "--force goes with --new FILE or --merge DIR"},
        ArgumentsCase{"--merge a --merge b", Action::Merge, 0, "--merge is given twice"},
        ArgumentsCase{"--shards 2 a --shards 3 b", Action::Shards, 0, "--shards is given twice"},
        ArgumentsCase{"--shards 2 a --merge a", Action::Shards, 0,
                      "--merge does not go with --shards"},
        ArgumentsCase{"--new in.txt --shards 2 a", Action::NewBatch, 0,
                      "--shards does not go with --new"},
        ArgumentsCase{"--merge a --new in.txt", Action::Merge, 0,
                      "--new does not go with --shards or --merge"},
        // The result file as CSV, of the folder's batch or a file given.
        ArgumentsCase{"--csv", Action::Csv, 0, ""},
        ArgumentsCase{"--csv solrun.txt", Action::Csv, 0, ""},
        ArgumentsCase{"--csv -j 3", Action::Csv, 0, ""},
        ArgumentsCase{"--csv a b", Action::Csv, 0, "unknown argument 'b'"},
        ArgumentsCase{"--csv --csv", Action::Csv, 0, "--csv is given twice"},
        ArgumentsCase{"--csv --solutions solrun.txt", Action::Csv, 0, ""},
        ArgumentsCase{"--solutions --csv", Action::Csv, 0, ""},
        ArgumentsCase{"--csv --counters", Action::Csv, 0, ""},
        ArgumentsCase{"--counters", Action::Batch, 0, "--counters goes with --csv"},
        ArgumentsCase{"--csv --counters --solutions", Action::Csv, 0,
                      "--solutions and --counters do not go together"},
        ArgumentsCase{"--solutions", Action::Batch, 0, "--solutions goes with --csv"},
        ArgumentsCase{"--new in.txt --solutions", Action::NewBatch, 0,
                      "--solutions goes with --csv"},
        ArgumentsCase{"--new in.txt --csv", Action::NewBatch, 0,
                      "--csv does not go with --new, --shards or --merge"},
        ArgumentsCase{"--csv --merge a", Action::Csv, 0, "--merge does not go with --csv"},
        ArgumentsCase{"--csv --new in.txt", Action::Csv, 0, "--new does not go with --csv"},
        ArgumentsCase{"--csv --force", Action::Csv, 0,
                      "--force goes with --new FILE or --merge DIR"}),
    [](const ::testing::TestParamInfo<ArgumentsCase>& info) {
      // GoogleTest wants unique suffixes of letters, digits and underscores, which the arguments
      // with their dashes and blanks are not. The first row is case0; a row inserted in the middle
      // renumbers those after it.
      return "case" + std::to_string(info.index);
    });

// Words the blank-split table cannot hold: an empty value is still a value
// given, and a count's text is shown with its invisible bytes escaped.
TEST(CommandLine, AnEmptyOrInvisibleWordIsRefusedAsGiven) {
  // A parser that looked for a name that is not empty would miss this --name and accept the line.
  const char* merge[] = {"sb", "--merge", "dir", "--name", ""};
  // The count is written by hand and must match the array, program name included: here 5.
  EXPECT_EQ(parseCommandLine(5, merge).error, "--name, --output and --run go with --new FILE");
  // Empty names, most often an unset variable, are not taken for the default.
  const char* name[] = {"sb", "--new", "in.txt", "--name", "", "--run"};
  EXPECT_EQ(parseCommandLine(6, name).error, "--name needs a NAME, not an empty word");
  const char* output[] = {"sb", "--new", "in.txt", "--output", ""};
  EXPECT_EQ(parseCommandLine(5, output).error, "--output needs a NAME, not an empty word");
  const char* file[] = {"sb", "--new", ""};
  EXPECT_EQ(parseCommandLine(3, file).error, "--new needs a FILE, not an empty word");
  const char* shards[] = {"sb", "--shards", "\x1b", "dir"};
  EXPECT_EQ(parseCommandLine(4, shards).error,
            "--shards needs a whole number from 1 to 1024, not '" + escapedText("\x1b") + "'");
  // Keeps the check above meaningful: if escapedText returned the byte unchanged, a message
  // holding it raw would pass too.
  EXPECT_NE(escapedText("\x1b"), "\x1b");
}

// The commands that messages propose must work pasted in this folder or in
// one made in it: a relative path becomes whole, a name from the PATH stays.
TEST(ProgramAsStarted, IsAWordToTypeFromAnyFolder) {
  // The expected paths are built from the folder the test runs in, which may itself hold blanks,
  // hence shellWord around them.
  const std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(programAsStarted("sudoku-batch"), "sudoku-batch");
  EXPECT_EQ(programAsStarted("/usr/bin/sudoku-batch"), "/usr/bin/sudoku-batch");
  // The "./" is dropped as the path is made whole: started in /tmp/a, this becomes
  // /tmp/a/build/sudoku-batch.
  EXPECT_EQ(programAsStarted("./build/sudoku-batch"), shellWord(here + "/build/sudoku-batch"));
  // A slash anywhere makes the word a path, even without a leading dot.
  EXPECT_EQ(programAsStarted("my bin/sb"), shellWord(here + "/my bin/sb"));
  // A caller may start a program with an empty or absent argv[0]; the installed name stands in.
  EXPECT_EQ(programAsStarted(""), "sudoku-batch");
  EXPECT_EQ(programAsStarted(nullptr), "sudoku-batch");
  const char* argv[] = {"./sb", "--new", "x.txt"};
  const CommandLine line = parseCommandLine(3, argv);
  EXPECT_EQ(line.program, shellWord(here + "/sb"));
  // The batch options carry their own copy of the name, which has to agree with the line's.
  EXPECT_EQ(line.newBatch.program, line.program);
}

// A file name proposed in a command to paste is one shell word, whatever it holds.
TEST(CommandLine, TheCommandProposedForAFileNameQuotesIt) {
  // A blank, a command substitution and an escape byte: each would break or change a pasted
  // command if left unquoted.
  for (const std::string name : {"my puzzles.txt", "$(touch x).txt", "a\x1b[2J.txt"}) {
    const char* argv[] = {"sudoku-batch", name.c_str()};
    const CommandLine line = parseCommandLine(2, argv);
    // The name appears in two forms: escaped for reading in the first half, quoted for the shell
    // in the second.
    EXPECT_EQ(line.error, "unknown argument '" + escapedText(name) +
                              "'; to make a batch from a puzzle file: sudoku-batch --new " +
                              shellWord(name))
        << name;
  }
}

// The shards' commands run on other machines, where a path relative to this
// folder or a name on this PATH may mean nothing: only an absolute path is
// kept, else the name the program is installed by.
TEST(ProgramElsewhere, KeepsOnlyAnAbsolutePath) {
  EXPECT_EQ(programElsewhere("/opt/my tools/sb"), "'/opt/my tools/sb'");
  EXPECT_EQ(programElsewhere("/usr/bin/sudoku-batch"), "/usr/bin/sudoku-batch");
  // programAsStarted makes this same word whole with the current folder; here it falls back to the
  // installed name.
  EXPECT_EQ(programElsewhere("./build/sudoku-batch"), "sudoku-batch");
  EXPECT_EQ(programElsewhere("sb"), "sudoku-batch");
  EXPECT_EQ(programElsewhere(nullptr), "sudoku-batch");
  const char* argv[] = {"./sb", "--shards", "4", "dir"};
  // One parse fills both names, so the "./sb" that `program` holds as a whole path is replaced in
  // this one.
  EXPECT_EQ(parseCommandLine(4, argv).programElsewhere, "sudoku-batch");
}

}  // namespace
}  // namespace sudoku
