// `sudoku-batch --new FILE`: the public collections as they are published,
// brought into a batch with one command, and the refusals that keep the
// user's files whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/easy_puzzles.h"
#include "tests/program_run.h"
#include "tests/result_records.h"
#include "tests/sanitizers.h"
#include "tests/test_data.h"

namespace sudoku::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kData = dataPath("data");

// The records of a result file: puzzle, class code and the line after it.
struct Record {
  // For class n the third string is not a grid that solves the puzzle, so the code must be looked
  // at first.
  std::string puzzle, code, solution;
};

std::vector<Record> records(const std::string& resultFile) {
  std::vector<Record> out;
  for (const RecordText& record : readRecords(resultFile)) {
    out.push_back({record.puzzle, record.code, record.solution});
  }
  return out;
}

// A complete grid that breaks no rule and keeps every given of the puzzle.
bool solves(const std::string& solution, const std::string& puzzle) {
  // Both lengths are checked before the loops, so a record that was cut short gives false instead
  // of an index past its end.
  if (solution.size() != 81 || puzzle.size() != 81) return false;
  for (int k = 0; k < 81; ++k) {
    if (solution[k] < '1' || solution[k] > '9') return false;
    if (puzzle[k] != '0' && puzzle[k] != solution[k]) return false;
  }
  // Each round collects one row, one column and one box with the same number. The cells are known
  // to be digits 1 to 9 by now, so a set of nine members means that each digit occurs once.
  for (int unit = 0; unit < 9; ++unit) {
    std::set<char> row, column, box;
    for (int k = 0; k < 9; ++k) {
      row.insert(solution[unit * 9 + k]);
      column.insert(solution[k * 9 + unit]);
      // Boxes count from left to right and then down. For unit 5 and k = 7 the index is (3 + 2) *
      // 9 + 6 + 1 = 52, which is row 5, column 7, inside the middle right box.
      box.insert(solution[(unit / 3 * 3 + k / 3) * 9 + unit % 3 * 3 + k % 3]);
    }
    if (row.size() != 9 || column.size() != 9 || box.size() != 9) return false;
  }
  return true;
}

// Gives the text between the first `before` and the next `after`. It is empty when `before` does
// not occur, which then fails the comparison in the caller.
std::string between(const std::string& text, const std::string& before, const std::string& after) {
  size_t start = text.find(before);
  if (start == std::string::npos) return "";
  start += before.size();
  // If `after` does not occur, the length wraps to a very large number and substr takes everything
  // up to the end of the text.
  return text.substr(start, text.find(after, start) - start);
}

// The puzzles found less those that --new's account says repeat.
uint64_t distinctPuzzles(const std::string& account, uint64_t found) {
  // The words match both 'repeat' and 'repeats', so one repeated puzzle and several are found
  // alike. Without such a line all puzzles are distinct.
  const size_t repeat = account.find(" of them repeat");
  if (repeat == std::string::npos) return found;
  // The count stands at the start of its own line after two spaces, and the 3 skips the line end
  // and those spaces. With 280000 puzzles found and the line '  30000 of them repeat an earlier
  // one' the result is 250000.
  const size_t start = account.rfind("\n  ", repeat) + 3;
  return found - std::stoull(account.substr(start, repeat - start));
}

// The count includes repeated puzzles, since it is compared with the number --new says it found.
// The layout is looked for anywhere in the account.
struct Collection {
  const char* file;
  uint64_t puzzles;  // as counted independently (the data folder's SOURCES.md)
  const char* layout;
};

void PrintTo(const Collection& c, std::ostream* out) { *out << c.file; }

class NewFromCollection : public ::testing::TestWithParam<Collection> {};

TEST_P(NewFromCollection, FindsEveryPuzzleAndWritesANewBatch) {
  const Collection& c = GetParam();
  ScratchFolder folder;
  RunResult run = runBatch(folder.path(), {"--new", (kData / c.file).string()});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(between(run.output, "found ", " puzzles"), std::to_string(c.puzzles)) << run.output;
  EXPECT_NE(run.output.find(c.layout), std::string::npos) << run.output;
  // The program as the test starts it: by its whole path.
  EXPECT_NE(run.output.find("next: " SUDOKU_BINARY "\n"), std::string::npos) << run.output;

  std::string name = fs::path(c.file).stem().string();
  std::vector<std::string> lines = splitLines(folder.read(name + ".txt"));
  // As the batch's preparation leaves it: each puzzle once, the last one again.
  const uint64_t distinct = distinctPuzzles(run.output, c.puzzles);
  ASSERT_EQ(lines.size(), distinct + 1) << run.output;
  EXPECT_EQ(lines.back(), lines[lines.size() - 2]);
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), distinct);
  for (const std::string& line : lines) {
    ASSERT_EQ(line.size(), 81u);
    ASSERT_EQ(line.find_first_not_of("0123456789"), std::string::npos) << line;
  }
  EXPECT_EQ(folder.read("contsusc.txt"), controlFile(name, name));
  // The collection, the control file and where each line of the collection
  // comes from, one line more than the collection after the mark.
  EXPECT_EQ(folder.files().size(), 3u);
  const std::string sources = folder.read(name + ".sources.csv");
  EXPECT_EQ(std::count(sources.begin(), sources.end(), '\n'), static_cast<long>(lines.size() + 2));
}

INSTANTIATE_TEST_SUITE_P(
    Data, NewFromCollection,
    ::testing::Values(Collection{"top95.txt", 95, "one puzzle per line"},
                      Collection{"top95_zeros.txt", 95, "one puzzle per line"},
                      Collection{"top1465.txt", 1465, "one puzzle per line"},
                      Collection{"HardestDatabase110626.txt", 375, "one puzzle per line"},
                      Collection{"hardest.txt", 11, "one puzzle per line"},
                      Collection{"17puz49158.txt", 49158, "one puzzle per line"},
                      Collection{"sudoku17.txt", 49151, "one puzzle per line"},
                      Collection{"easy50.txt", 50, "grids of nine rows"},
                      Collection{"easy50_oneline.txt", 50, "one puzzle per line"},
                      Collection{"p096_sudoku.txt", 50, "grids of nine rows"},
                      Collection{"kyubyong_test.csv", 30, "CSV, puzzles in column 1"},
                      Collection{"puzzles_5000.csv", 5000, "CSV, puzzles in column 1"},
                      Collection{"plb_sudoku.txt", 20, "one puzzle per line"},
                      Collection{"plb_sudoku_2011-06-12.txt", 92, "one puzzle per line"},
                      Collection{"cbg-000_puzzles.txt", 21375, "one puzzle per line"},
                      Collection{"sudoku-exchange_diabolical.txt", 39719, "one puzzle per line"}),
    [](const ::testing::TestParamInfo<Collection>& info) {
      std::string name = info.param.file;
      for (char& ch : name) {
        // GoogleTest accepts only letters, digits and underscores in the names of parameterized
        // tests. The cast is needed because isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// The batch that --run starts: one record per distinct puzzle, each a sound
// solution of its puzzle (or class n, counted). The big files run as a
// sample of their first lines, kept as they are published.
struct SolveCase {
  const char* file;
  size_t sampleLines;  // 0: the whole file
  size_t distinct;     // distinct puzzles of the file or sample
  size_t unsolved;     // records of class n
};

void PrintTo(const SolveCase& c, std::ostream* out) { *out << c.file; }

class NewAndRun : public ::testing::TestWithParam<SolveCase> {};

TEST_P(NewAndRun, SolvesEveryPuzzleOnce) {
  const SolveCase& c = GetParam();
  ScratchFolder folder;
  std::string source = (kData / c.file).string();
  if (c.sampleLines > 0) {
    std::string text = readDataFile(std::string("data/") + c.file);
    size_t end = 0;
    for (size_t k = 0; k < c.sampleLines; ++k) end = text.find('\n', end) + 1;
    folder.write("sample.source", text.substr(0, end));
    source = "sample.source";
  }
  RunResult run = runBatch(folder.path(), {"--new", source, "--name", "sample", "--run"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output.find("next: "), std::string::npos);
  EXPECT_NE(run.output.find(std::to_string(c.distinct + 1) +
                            " sudokus have been elaborated, hit any key to stop the program"),
            std::string::npos)
      << run.output;

  std::vector<Record> found = records(folder.read("solsample.txt"));
  ASSERT_EQ(found.size(), c.distinct);
  std::set<std::string> puzzles;
  size_t unsolved = 0;
  for (const Record& record : found) {
    puzzles.insert(record.puzzle);
    if (record.code == " n") {
      ++unsolved;
    } else {
      EXPECT_TRUE(solves(record.solution, record.puzzle)) << record.puzzle << record.code << "\n"
                                                          << record.solution;
    }
  }
  EXPECT_EQ(puzzles.size(), c.distinct);
  EXPECT_EQ(unsolved, c.unsolved);
}

// 'easy50.txt' and 'p096_sudoku.txt' hold 50 puzzles each but only 49 distinct ones, so one repeat
// is dropped. 'plb_sudoku.txt' is the one source here with a puzzle that ends in class n.
INSTANTIATE_TEST_SUITE_P(
    Data, NewAndRun,
    ::testing::Values(SolveCase{"top95.txt", 0, 95, 0}, SolveCase{"hardest.txt", 0, 11, 0},
                      SolveCase{"easy50.txt", 0, 49, 0}, SolveCase{"p096_sudoku.txt", 0, 49, 0},
                      SolveCase{"kyubyong_test.csv", 0, 30, 0},
                      SolveCase{"plb_sudoku.txt", 0, 20, 1}, SolveCase{"17puz49158.txt", 40, 40, 0},
                      SolveCase{"sudoku17.txt", 40, 40, 0},
                      SolveCase{"puzzles_5000.csv", 40, 40, 0},
                      SolveCase{"cbg-000_puzzles.txt", 40, 40, 0},
                      SolveCase{"sudoku-exchange_diabolical.txt", 40, 40, 0},
                      SolveCase{"top1465.txt", 20, 20, 0}),
    [](const ::testing::TestParamInfo<SolveCase>& info) {
      std::string name = info.param.file;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

const std::string& kPuzzle = kEasyPuzzles[0];

// Each refusal: status 2, a message, and the folder exactly as it was.
struct RefusalCase {
  const char* name;
  // Written before the run and compared with the folder after it, names and contents together, so
  // a changed, missing or additional file fails the case.
  std::map<std::string, std::string> files;  // the folder before
  std::string arguments;
  const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class NewRefused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(NewRefused, WritesNothing) {
  const RefusalCase& c = GetParam();
  ScratchFolder folder;
  for (const auto& [name, content] : c.files) folder.write(name, content);
  RunResult run = runBatch(folder.path(), words(c.arguments));
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
  EXPECT_EQ(folder.files(), c.files);
}

// The first easy puzzle with dots for its empty cells, as many published collections have it. The
// result files and collections use '0', so finding kPuzzle in them later also shows that the dots
// were converted.
const std::string kDotted = [] {
  std::string line = kPuzzle;
  for (char& ch : line) ch = ch == '0' ? '.' : ch;
  return line + "\n";
}();

INSTANTIATE_TEST_SUITE_P(
    Cases, NewRefused,
    ::testing::Values(
        RefusalCase{"existing collection",
                    {{"in.src", kDotted}, {"in.txt", "mine\r\n"}},
                    "--new in.src",
                    "in.txt exists already; --force replaces it"},
        RefusalCase{"a compressed file",
                    {{"puzzles.txt.gz", std::string("\x1F\x8B\x08\x00\x00", 5)}},
                    "--new puzzles.txt.gz",
                    "sudoku-batch: no puzzle found in puzzles.txt.gz: it is a compressed file; to "
                    "read it: zcat puzzles.txt.gz | " SUDOKU_BINARY " --new - --name puzzles\n"},
        // After a stop, --new --run given again finds its own batch.
        RefusalCase{"a batch there",
                    {{"in.src", kDotted}, {"in.txt", "mine\r\n"}, {"contsusc.txt", "other\r\n"}},
                    "--new in.src --run",
                    "sudoku-batch: in.txt exists already; --force replaces it and starts the batch "
                    "over; a plain " SUDOKU_BINARY " resumes the batch of this folder\n"},
        RefusalCase{"existing control file",
                    {{"in.src", kDotted}, {"contsusc.txt", "other\r\n"}},
                    "--new in.src",
                    "contsusc.txt exists already; --force replaces it"},
        RefusalCase{"the source itself",
                    {{"in.txt", kDotted}},
                    "--new in.txt --force",
                    "in.txt is the collection it would write"},
        RefusalCase{"the work file's name",
                    {{"test.src", kDotted}},
                    "--new test.src",
                    "test.txt is a file of the batch itself"},
        RefusalCase{"a report's name",
                    {{"in.src", kDotted}},
                    "--new in.src --name set2 --output set",
                    "would be overwritten by a report"},
        RefusalCase{"a path as name",
                    {{"in.src", kDotted}},
                    "--new in.src --name ../x",
                    "cannot name a batch"},
        RefusalCase{"no puzzle",
                    {{"in.src", "hello\n\n" + kDotted.substr(1)}},
                    "--new in.src",
                    "no puzzle found in in.src: 1 line (lines without a puzzle), 1 line (empty "
                    "lines), 1 line (lines whose puzzle has not 81 cells)"},
        RefusalCase{"missing source", {}, "--new nothere.txt", "cannot open 'nothere.txt'"},
        // The source is named as it was given, and its fault comes first.
        RefusalCase{"missing source in a missing folder",
                    {},
                    "--new nothere/in.src",
                    "sudoku-batch: cannot open 'nothere/in.src': No such file or directory\n"},
        RefusalCase{
            "a folder as source", {}, "--new .", "sudoku-batch: cannot open '.': Is a directory\n"},
        RefusalCase{"a folder with a slash as source",
                    {},
                    "--new ./",
                    "sudoku-batch: cannot open './': Is a directory\n"},
        // A source in the folder under a name that the batch writes or deletes.
        RefusalCase{"source is the result file",
                    {{"solr.txt", kDotted}},
                    "--new solr.txt --name c --output r --run",
                    "sudoku-batch: solr.txt would be lost: the batch writes over or deletes "
                    "solr.txt (its result file); move or rename it first\n"},
        RefusalCase{"source is a report",
                    {{"r1.txt", kDotted}},
                    "--new r1.txt --name c --output r",
                    "sudoku-batch: r1.txt would be lost: the batch writes over or deletes r1.txt "
                    "(the name of one of its reports); move or rename it first\n"},
        RefusalCase{"source is an unsolved report",
                    {{"nr12.txt", kDotted}},
                    "--new nr12.txt --name c --output r",
                    "sudoku-batch: nr12.txt would be lost: the batch writes over or deletes "
                    "nr12.txt (the name of one of its reports); move or rename it first\n"},
        RefusalCase{"source is the work file",
                    {{"test.txt", kDotted}},
                    "--new ./test.txt --name c",
                    "sudoku-batch: ./test.txt would be lost: the batch writes over or deletes "
                    "test.txt (one of its own files); move or rename it first\n"},
        RefusalCase{"source is the control file",
                    {{"contsusc.txt", kDotted}},
                    "--new contsusc.txt --name c --force",
                    "sudoku-batch: contsusc.txt would be lost: the batch writes over or deletes "
                    "contsusc.txt (one of its own files); move or rename it first\n"},
        RefusalCase{"no file after --new", {}, "--new", "--new needs a value"},
        RefusalCase{"--run alone", {}, "--run", "go with --new FILE"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// --force replaces files, never a directory or a FIFO: refused before the old
// batch's control file is replaced, with no temporary left behind.
TEST(NewRefused, ForceOverADirectoryOrAFifoLeavesTheOldBatch) {
  const struct {
    const char* name;
    bool fifo;
  } cases[] = {
      {"in.txt", false}, {"contsusc.txt", false}, {"in.sources.csv", false}, {"in.txt", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.fifo ? " as a FIFO" : " as a directory"));
    ScratchFolder folder;
    folder.write("in.src", kDotted);
    if (std::string(c.name) != "contsusc.txt") folder.write("contsusc.txt", "old\r\n");
    const std::filesystem::path special = folder.path() / c.name;
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(special.c_str(), 0600), 0);
    } else {
      std::filesystem::create_directory(special);
    }
    const auto before = folder.files();
    RunResult run = runBatch(folder.path(), words("--new in.src --force"));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find(std::string("'") + c.name + "': it is " +
                              (c.fifo ? "a FIFO" : "a directory") + ", not a regular file"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(folder.files(), before);
  }
}

// A name given as the file it makes (with ".txt", or the result file's whole
// name) names that file, not one with a second ".txt".
struct NamesCase {
  const char* arguments;
  const char* collection;
  const char* output;
};

void PrintTo(const NamesCase& c, std::ostream* out) { *out << c.arguments; }

class NewBatchNames : public ::testing::TestWithParam<NamesCase> {};

TEST_P(NewBatchNames, NameTheFilesTheUserMeans) {
  const NamesCase& c = GetParam();
  ScratchFolder folder;
  folder.write("in.src", kDotted);
  RunResult run = runBatch(folder.path(), words(std::string("--new in.src ") + c.arguments));
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(folder.read(std::string(c.collection) + ".txt"), kPuzzle + "\r\n" + kPuzzle + "\r\n");
  EXPECT_EQ(folder.read("contsusc.txt"), controlFile(c.collection, c.output));
  EXPECT_NE(run.output.find("results in sol" + std::string(c.output) + ".txt"), std::string::npos)
      << run.output;
  EXPECT_TRUE(folder.has(std::string(c.collection) + ".sources.csv"));
  EXPECT_EQ(folder.files().size(), 4u);  // in.src, the collection, its sources, the control file
}

// One '.txt' is taken off, in lower case only: 'mine.txt.txt' leaves 'mine.txt' and 'mine.TXT'
// stays whole. An output loses 'sol' only when it is given as a whole file name: 'solres.txt'
// becomes 'res' but 'solres' stays. 'sol.txt' becomes 'sol', as nothing would remain after the
// prefix.
INSTANTIATE_TEST_SUITE_P(Arguments, NewBatchNames,
                         ::testing::Values(NamesCase{"--name mine.txt", "mine", "mine"},
                                           NamesCase{"--name mine", "mine", "mine"},
                                           NamesCase{"--name mine.txt.txt", "mine.txt", "mine.txt"},
                                           NamesCase{"--name mine.TXT", "mine.TXT", "mine.TXT"},
                                           NamesCase{"--name m --output res.txt", "m", "res"},
                                           NamesCase{"--name m --output solres.txt", "m", "res"},
                                           NamesCase{"--name m --output solres", "m", "solres"},
                                           NamesCase{"--name m --output sol.txt", "m", "sol"}),
                         [](const ::testing::TestParamInfo<NamesCase>& info) {
                           std::string name = info.param.arguments;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// Compressed data on standard input: the hint unpacks it on its way in.
TEST(NewBatch, ACompressedStreamIsToldHowToUnpackItOnItsWayIn) {
  ScratchFolder folder;
  folder.write("in.gz", std::string("\x1F\x8B\x08\x00\x00", 5));
  for (bool throughPipe : {true, false}) {
    RunResult run = runBatchFed(folder.path(), {"--new", "-", "--name", "p"}, "in.gz", throughPipe);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors,
              "sudoku-batch: no puzzle found in standard input: it is a compressed file; to read "
              "it: ... | zcat | " SUDOKU_BINARY " --new - --name p\n")
        << (throughPipe ? "pipe" : "file");
  }
}

// "-" and /dev/stdin read standard input, a pipe or a file, in any layout.
struct StandardInputCase {
  // The same arguments are used with a pipe and with a file, because the two differ for a reader:
  // a pipe cannot be rewound or asked for its size.
  const char* arguments;
  bool throughPipe;
  const char* input;  // a file of the data folder, or "" for a dotted puzzle
  uint64_t puzzles;
  const char* layout;
};

void PrintTo(const StandardInputCase& c, std::ostream* out) {
  *out << c.arguments << (c.throughPipe ? " (pipe)" : " (file)") << " " << c.input;
}

class NewFromStandardInput : public ::testing::TestWithParam<StandardInputCase> {};

TEST_P(NewFromStandardInput, ReadsThePuzzlesOfAPipeOrAFile) {
  const StandardInputCase& c = GetParam();
  ScratchFolder folder;
  folder.write("in.src", kDotted);
  const std::string input = *c.input == '\0' ? "in.src" : (kData / c.input).string();
  RunResult run = runBatchFed(folder.path(), words(c.arguments), input, c.throughPipe);
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output.substr(0, run.output.find(" (")),
            "found " + std::to_string(c.puzzles) + (c.puzzles == 1 ? " puzzle" : " puzzles") +
                " in standard input")
      << run.output;
  EXPECT_NE(run.output.find(c.layout), std::string::npos) << run.output;
  EXPECT_EQ(splitLines(folder.read("mine.txt")).size(), distinctPuzzles(run.output, c.puzzles) + 1);
  if (*c.input == '\0') {
    EXPECT_EQ(folder.read("mine.txt"), kPuzzle + "\r\n" + kPuzzle + "\r\n");
  }
  EXPECT_EQ(folder.read("contsusc.txt"), controlFile("mine", "mine"));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, NewFromStandardInput,
    ::testing::Values(
        StandardInputCase{"--new - --name mine", true, "", 1, "one puzzle per line"},
        StandardInputCase{"--new - --name mine", false, "", 1, "one puzzle per line"},
        StandardInputCase{"--new /dev/stdin --name mine", true, "", 1, "one puzzle per line"},
        StandardInputCase{"--new /dev/stdin --name mine", false, "", 1, "one puzzle per line"},
        StandardInputCase{"--name mine.txt --new -", true, "kyubyong_test.csv", 30,
                          "CSV, puzzles in column 1"},
        StandardInputCase{"--new - --name mine", true, "p096_sudoku.txt", 50,
                          "grids of nine rows"}),
    [](const ::testing::TestParamInfo<StandardInputCase>& info) {
      std::string name = std::string(info.param.arguments) +
                         (info.param.throughPipe ? "_pipe_" : "_file_") + info.param.input;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      // The index keeps the test names apart even if two cases become the same text once their
      // punctuation is replaced.
      return name + std::to_string(info.index);
    });

TEST(NewBatch, StandardInputNeedsAName) {
  for (const char* source : {"-", "/dev/stdin"}) {
    SCOPED_TRACE(source);
    ScratchFolder folder;
    folder.write("in.src", kDotted);
    RunResult run = runBatchFed(folder.path(), {"--new", source}, "in.src", true);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, std::string("sudoku-batch: --new ") + source +
                              " reads the puzzles from standard input: name the collection with "
                              "--name NAME\n");
    EXPECT_EQ(folder.files().size(), 1u);
  }
}

TEST(NewBatch, ALinkInPlaceOfAFileOfTheBatchIsRefused) {
  ScratchFolder folder;
  folder.write("in.src", kDotted);
  std::filesystem::create_symlink("/nonexistent/elsewhere", folder.path() / "solin.txt");
  RunResult run = runBatch(folder.path(), {"--new", "in.src"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.errors.find("'solin.txt': it is a symbolic link"), std::string::npos) << run.errors;
  EXPECT_FALSE(folder.has("in.txt"));
  EXPECT_FALSE(folder.has("contsusc.txt"));
}

TEST(NewBatch, ABatchRunningInTheFolderKeepsItsFilesEvenWithForce) {
  ScratchFolder folder;
  folder.write("in.src", kDotted);
  folder.write("in.txt", "the running batch's collection\r\n");
  folder.write("contsusc.txt", controlFile("in", "run1"));
  // This test holds the lock as a running batch would.
  int held = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  auto before = folder.files();
  for (const char* arguments : {"--new in.src --force", "--new in.src --force --run"}) {
    RunResult run = runBatch(folder.path(), words(arguments));
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_EQ(run.errors, "sudoku-batch: another sudoku-batch is running in this folder (process " +
                              std::to_string(::getpid()) + ")\n")
        << arguments;
    EXPECT_EQ(folder.files(), before) << arguments;
  }
  ::close(held);
  // Without the other batch --run writes the new batch and runs it.
  RunResult run = runBatch(folder.path(), {"--new", "in.src", "--force", "--run"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(folder.has("solin.txt"));
}

// The first start takes the collection --new wrote as it is (no backup), and
// the account of the run speaks of the user's file.
TEST(NewBatch, RunKeepsTheCollectionAsWrittenAndAccountsForTheUsersFile) {
  ScratchFolder folder;
  folder.write("in.src", "# my puzzles\n" + kDotted + "not a puzzle\n" + kDotted);
  RunResult run = runBatch(folder.path(), {"--new", "in.src", "--run"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(folder.read("in.txt"), kPuzzle + "\r\n" + kPuzzle + "\r\n");
  EXPECT_FALSE(folder.has("in.bak"));
  const std::string account = run.errors.substr(0, run.errors.find("sudoku-batch: results"));
  EXPECT_EQ(account.rfind("sudoku-batch: found 2 puzzles in in.src (one puzzle per line", 0), 0u)
      << run.errors;
  EXPECT_NE(account.find("\n  1 of them repeats an earlier one"), std::string::npos) << account;
  EXPECT_NE(account.find("\n  skipped "), std::string::npos) << account;
  EXPECT_EQ(account.find("already prepared"), std::string::npos) << account;
  EXPECT_EQ(account.find(".bak"), std::string::npos) << account;
}

TEST(NewBatch, ForceReplacesTheCollectionAndTheControlFileButNotTheSource) {
  ScratchFolder folder;
  folder.write("in.src", kDotted);
  folder.write("in.txt", "mine\r\n");
  folder.write("contsusc.txt", "other\r\n");
  RunResult run = runBatch(folder.path(), {"--new", "in.src", "--force", "--output", "res"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(folder.read("in.txt"), kPuzzle + "\r\n" + kPuzzle + "\r\n");
  EXPECT_EQ(folder.read("contsusc.txt"), controlFile("in", "res"));
  EXPECT_EQ(folder.read("in.src"), kDotted);
  EXPECT_NE(run.output.find("results in solres.txt"), std::string::npos) << run.output;
}

// A kill between the two renames of --new --force leaves the new control
// file in place and the new collection beside the old one, marked as a
// temporary: the next start puts it in place and runs the new batch. Left
// with the control file's temporary still there (a kill before the first
// rename), the marked collection is the leftover of a --new that never took
// effect: the start removes it and goes on with the old batch.
TEST(NewBatch, AStartFinishesAForceThatAKillStoppedBetweenItsRenames) {
  const std::string newCollection = kPuzzle + "\r\n" + kPuzzle + "\r\n";
  const std::string oldControl = controlFile("in", "res", " 2", " 2", " 3");
  const std::string oldCollection =
      kEasyPuzzles[1] + "\r\n" + kEasyPuzzles[2] + "\r\n" + kEasyPuzzles[2] + "\r\n";
  for (const bool controlRenamed : {true, false}) {
    SCOPED_TRACE(controlRenamed ? "killed before the collection's rename"
                                : "killed before the control file's rename");
    ScratchFolder folder;
    folder.write("contsusc.txt", controlRenamed ? controlFile("in", "res") : oldControl);
    if (!controlRenamed) folder.write("contsusc.txt.tmp", controlFile("in", "res"));
    folder.write("in.txt", oldCollection);
    folder.write("in.txt.tmp", newCollection);
    fs::permissions(folder.path() / "in.txt.tmp", static_cast<fs::perms>(01644));
    RunResult run = runBatch(folder.path());
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_FALSE(folder.has("in.txt.tmp"));
    const std::vector<Record> solved = records(folder.read("solres.txt"));
    ASSERT_FALSE(solved.empty());
    if (controlRenamed) {
      EXPECT_EQ(folder.read("in.txt"), newCollection);
      EXPECT_EQ(fs::status(folder.path() / "in.txt").permissions() & fs::perms::sticky_bit,
                fs::perms::none);
      EXPECT_EQ(solved.size(), 1u);
      EXPECT_EQ(solved[0].puzzle, kPuzzle);
    } else {
      // The old batch goes on from its position: its last puzzle.
      EXPECT_EQ(folder.read("in.txt"), oldCollection);
      EXPECT_EQ(solved.size(), 1u);
      EXPECT_EQ(solved[0].puzzle, kEasyPuzzles[2]);
    }
  }
}

// Names the user gives are shown with their invisible bytes escaped, in what
// --new writes and in its refusals: a line end or an escape sequence in a
// name must not break the message or reach the terminal as a command.
TEST(NewBatch, InvisibleBytesOfGivenNamesAreShownEscaped) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* shown;  // on standard output when it succeeds, else on standard error
  };
  const Case cases[] = {
      {{"--new", "in.src", "--name", "a\nb"}, 2, "'a\\x0Ab' cannot name a batch"},
      {{"--new", "in.src", "--name", "a\177b"}, 0, "wrote a\\x7Fb.txt"},
      {{"--new", "in.src", "--output", "r\177"}, 0, "results in solr\\x7F.txt"},
      {{"--new", "in\033[2J.src"}, 2, "'in\\x1B[2J.src'"},
      {{"--new", "in.src", "\033[2J"}, 2, "unknown argument '\\x1B[2J'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    ScratchFolder folder;
    folder.write("in.src", kDotted);
    RunResult run = runBatch(folder.path(), c.arguments);
    EXPECT_EQ(run.status, c.status) << run.errors;
    const std::string& text = c.status == 0 ? run.output : run.errors;
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    for (const std::string* stream : {&run.output, &run.errors}) {
      for (char ch : *stream) {
        EXPECT_TRUE(ch == '\n' || (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F))
            << static_cast<int>(ch) << " in " << *stream;
      }
    }
  }
}

// The exact solver's word on the puzzles, with their lines in the user's file.
TEST(NewBatch, SaysWhichPuzzlesBreakTheRulesOrHaveNoSolutionOrSeveral) {
  const std::string unique = kEasyPuzzles[0];
  std::string repeated = unique;
  repeated[0] = '6';  // a second 6 in the first row
  auto grid = [](const std::string& puzzle) {
    std::string rows;
    for (size_t row = 0; row < 9; ++row) rows += puzzle.substr(9 * row, 9) + "\n";
    return rows;
  };
  ScratchFolder folder;
  folder.write("grids.txt", "Grid 01\n" + grid(unique) + "\nGrid 02\n" + grid(repeated) +
                                "Grid 03\n" + grid(std::string(81, '0')));
  const RunResult run = runBatch(folder.path(), {"--new", "grids.txt", "--name", "mine"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("found 3 puzzles in grids.txt (grids of nine rows"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\n  1 puzzle breaks the rules of the grid: line 13 (a digit twice "
                            "in a row, column or box); the batch classes it n\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\n  1 puzzle has more than one solution: line 23; "),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("no solution"), std::string::npos) << run.output;
  // Every puzzle is still taken.
  EXPECT_EQ(splitLines(folder.read("mine.txt")).size(), 4u);
}

// --- files larger than the program's memory ---------------------------------

bool writeAll(int fd, const char* data, size_t size) {
  // A write to a pipe may take only a part of the data, so the loop goes on with the rest until
  // all is written. A result of 0 or an error ends it with false, which tells the caller that the
  // reader may be gone.
  while (size > 0) {
    const ssize_t done = ::write(fd, data, size);
    if (done <= 0) return false;
    data += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

// Writes `lines` puzzles into `path`, one per line with a long remark: the
// grids of one full grid under every relabelling of its digits, its first
// four cells empty, then `repeats` of them again. Returns the collection
// --new makes of it: the last copy of each puzzle at its place, the last
// puzzle again at the end.
std::string writeLargeSource(const fs::path& path, size_t distinct, size_t repeats) {
  const std::string full =
      "483921657967345821251876493548132976729564138136798245372689514814253769695417382";
  const std::string remark = "  # " + std::string(180, 'r') + "\n";
  std::vector<std::string> puzzles;
  std::string labels = "123456789";
  // Each round takes the next permutation of the nine labels, starting with the identity. There
  // are 9! = 362880 of them, so `distinct` must not exceed that number, or the puzzles would start
  // over. It must also be at least 1, since the last puzzle is used below.
  for (size_t k = 0; k < distinct; ++k, std::next_permutation(labels.begin(), labels.end())) {
    std::string puzzle = full;
    // A digit is replaced by the label at its place: with labels '123456798' only 8 and 9 change
    // places, and the row 967345821 becomes 867345921.
    for (char& cell : puzzle) cell = labels[cell - '1'];
    // The puzzles stay different with these four cells empty, because all nine digits still occur
    // in the rows below and show the labels.
    std::fill(puzzle.begin(), puzzle.begin() + 4, '0');
    puzzles.push_back(std::move(puzzle));
  }
  // The factor 7 spreads the copies over the list. For 250000 distinct puzzles and 30000 repeats
  // the highest index is 29999 * 7 = 209993, below the size, so no puzzle is copied twice.
  for (size_t k = 0; k < repeats; ++k) puzzles.push_back(puzzles[k * 7 % distinct]);
  std::ofstream out(path, std::ios::binary);
  std::unordered_map<std::string, size_t> last;
  for (size_t k = 0; k < puzzles.size(); ++k) {
    out << puzzles[k] << remark;
    // A later copy overwrites the place of the earlier one, so after the loop the map holds the
    // last place of each puzzle.
    last[puzzles[k]] = k;
  }
  std::string collection;
  for (size_t k = 0; k < puzzles.size(); ++k) {
    // Only the copy at the last place is kept. The order of the source therefore decides the order
    // of the collection, with repeated puzzles near its end.
    if (last[puzzles[k]] == k) collection += puzzles[k] + "\r\n";
  }
  return collection + puzzles.back() + "\r\n";
}

// Runs the program with the file `input` of the folder written into a pipe
// on its standard input; without `input`, as `start` has it.
ProgramEnd runFed(const ScratchFolder& folder, ProgramStart start, const std::string& input) {
  // Also used for the runs that read the file by name, so that both ways share one call in the
  // tests.
  if (input.empty()) return ProgramRun(folder.path(), start).finish();
  // A program that stops reading ends the feeding, not the test.
  ::signal(SIGPIPE, SIG_IGN);
  int ends[2];
  // O_CLOEXEC keeps the write end out of the started program. If the program held it as well, its
  // input would never come to an end, as a pipe ends only when the last writer has closed it.
  if (::pipe2(ends, O_CLOEXEC) != 0) return ProgramEnd{};
  start.input = ends[0];
  // The program must run before anything is written, since a pipe holds little and the writes
  // would otherwise block for good. The test's own read end is closed right after the start, so
  // that a write fails once the program stops reading.
  ProgramRun run(folder.path(), start);
  ::close(ends[0]);
  std::ifstream in(folder.path() / input, std::ios::binary);
  std::vector<char> chunk(1 << 16);
  // The last read usually falls short of a whole chunk and counts as failed, but gcount still
  // tells how much arrived. Without the second condition the end of the file would be lost.
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    if (!writeAll(ends[1], chunk.data(), static_cast<size_t>(in.gcount()))) break;
  }
  ::close(ends[1]);
  // Waiting comes after closing the write end, because the program reads until its input ends.
  return run.finish();
}

// What a run wrote to standard output, through a file outside the folder.
class OutputFile {
 public:
  // tmpfile has no name in the scratch folder and vanishes when it is closed, so the tests can
  // count and compare the files there without leaving this one out.
  OutputFile() : file_(std::tmpfile()) {}
  ~OutputFile() { std::fclose(file_); }
  int descriptor() const { return fileno(file_); }
  std::string text() const {
    std::string text;
    // The program writes through a descriptor of this same file, which leaves the position at the
    // end of its output. Reading has to go back to the start, and makes sense only after the
    // program has ended.
    std::rewind(file_);
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file_)) > 0;)
      text.append(chunk, got);
    return text;
  }

 private:
  std::FILE* file_;
};

// A file of 71 MiB, from the file and through a pipe, in 48 MB of address
// space: reading it whole would not fit, nor would its puzzles one string each.
TEST(NewBatch, AFileLargerThanTheMemoryIsReadInPieces) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  for (bool throughPipe : {false, true}) {
    SCOPED_TRACE(throughPipe ? "through a pipe" : "from the file");
    ScratchFolder folder;
    const std::string collection = writeLargeSource(folder.path() / "big.src", 250000, 30000);
    ASSERT_GT(fs::file_size(folder.path() / "big.src"), 64u << 20);
    OutputFile output;
    ProgramStart start;
    start.arguments = {"--new", throughPipe ? "-" : "big.src", "--name", "big", "--jobs", "2"};
    start.memoryLimit = rlim_t{48} << 20;
    start.output = output.descriptor();
    const ProgramEnd ended = runFed(folder, start, throughPipe ? "big.src" : "");
    ASSERT_EQ(ended.status, 0) << ended.errors;
    const std::string said = output.text();
    EXPECT_EQ(said.substr(0, said.find(" (")), std::string("found 280000 puzzles in ") +
                                                   (throughPipe ? "standard input" : "big.src"))
        << said;
    EXPECT_NE(said.find("\n  30000 of them repeat an earlier one"), std::string::npos) << said;
    EXPECT_EQ(folder.read("big.txt"), collection);
    EXPECT_EQ(folder.read("contsusc.txt"), controlFile("big", "big"));
    EXPECT_TRUE(folder.has("big.sources.csv"));
    // The source, the collection, its sources and the control file.
    EXPECT_EQ(folder.files().size(), 4u);
  }
}

// Out of memory: status 3 and the message of any other failure, the files
// of the batch before as they were, and no temporary left.
TEST(NewBatch, RunningOutOfMemoryChangesNothing) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  for (bool throughPipe : {false, true}) {
    SCOPED_TRACE(throughPipe ? "through a pipe" : "from the file");
    ScratchFolder folder;
    writeLargeSource(folder.path() / "big.src", 20000, 0);
    folder.write("big.txt", kPuzzle + "\r\n" + kPuzzle + "\r\n");
    // The batch from before is in progress, with numbers that are no longer the start values, so a
    // control file written anew would differ from it.
    folder.write("contsusc.txt", controlFile("big", "big", " 2", " 2", " 2"));
    const auto before = folder.files();
    ProgramStart start;
    start.arguments = {"--new", throughPipe ? "-" : "big.src", "--name", "big", "--force", "--jobs",
                       "1"};
    // A quarter of the limit in the test above, for a source of only 20000 lines or about 5 MB, so
    // here the memory has to run out even when the file is read in pieces.
    start.memoryLimit = rlim_t{12} << 20;
    const ProgramEnd ended = runFed(folder, start, throughPipe ? "big.src" : "");
    EXPECT_EQ(ended.status, 3) << ended.errors;
    EXPECT_EQ(ended.errors, "sudoku-batch: out of memory\n");
    // Compares the whole folder after a failure under --force: the old collection and control file
    // must still be there unchanged, and a temporary left behind would show as an additional file.
    EXPECT_EQ(folder.files(), before);
  }
}

}  // namespace
}  // namespace sudoku::testing
