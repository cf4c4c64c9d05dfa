// sudoku-batch --csv on the result file of a real batch: the rows, the
// example of the documents, and the errors a user meets.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report/result_file_reader.h"
#include "tests/batch_runner.h"
#include "tests/control_files.h"
#include "tests/easy_puzzles.h"
#include "tests/program_run.h"
#include "tests/result_records.h"
#include "tests/sanitizers.h"

namespace sudoku::testing {
namespace {

struct Puzzle {
  std::string line;
  int solutions;
  std::string onlySolution;  // when the method may leave it
};

// An easy puzzle, one with a digit twice in a row, one whose 1s and 2s can
// swap places, one with no digit twice but a cell with no digit left, and a
// hard one the method leaves although it has one solution.
const std::vector<Puzzle> kMixed = {
    {kEasyPuzzles[0], 1, ""},
    {"603020600900305001001806400008102900700000008006708200002609500800203009005010300", 0, ""},
    {"483900657967345800050876493548030976709564038036798045370689504804053769695407380", 2, ""},
    {"012345678900000000000000000200000000300000000400000000500000000600000000700000000", 0, ""},
    {"000000003001005600090040070000009050700000008050402000080020090003500100600000000", 1,
     "562987413471235689398146275236819754714653928859472361187324596923568147645791832"},
};

std::vector<std::string> lfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class CsvOfABatch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string collection;
    for (const Puzzle& puzzle : kMixed) collection += puzzle.line + "\r\n";
    folder.write("contsusc.txt", controlFile("mixed", "run"));
    folder.write("mixed.txt", collection);
    const RunResult batch = runBatch(folder.path(), {"-j", "2"});
    ASSERT_EQ(batch.status, 0) << batch.errors;
    results = folder.read("solrun.txt");
  }

  /// The rows --csv must give for the records of `text`.
  std::string expectedCsv(const std::string& text) const {
    std::string csv = "record,puzzle,class,solutions,solution,position,source_line,source_id\n";
    ResultFileReader reader(text);
    for (ResultRecord record; reader.next(record);) {
      const Puzzle& puzzle = kMixed.at(record.number - 1);
      EXPECT_EQ(record.puzzle, puzzle.line);
      const std::string code(record.classCode.substr(1));
      const std::string solution = code != "n" ? std::string(record.solution) : puzzle.onlySolution;
      // The collection's line: every puzzle was solved, in its order. The
      // batch was made by hand, so there is no source to name.
      csv += std::to_string(record.number) + "," + puzzle.line + "," + code + "," +
             std::to_string(puzzle.solutions) + "," + solution + "," +
             std::to_string(record.number) + ",,\n";
    }
    EXPECT_FALSE(reader.problem());
    return csv;
  }

  ScratchFolder folder;
  std::string results;
};

TEST_F(CsvOfABatch, ListsEveryRecordWithWhatTheExactSolverKnows) {
  const RunResult csv = runBatch(folder.path(), {"--csv"});
  ASSERT_EQ(csv.status, 0) << csv.errors;
  EXPECT_EQ(csv.errors, "");
  EXPECT_EQ(csv.output, expectedCsv(results));
  EXPECT_EQ(lfLines(csv.output).size(), kMixed.size() + 1);
  // The file named, here and from elsewhere, gives the same.
  EXPECT_EQ(runBatch(folder.path(), {"--csv", "solrun.txt"}).output, csv.output);
  ScratchFolder elsewhere;
  EXPECT_EQ(
      runBatch(elsewhere.path(), {"--csv", "-j", "1", (folder.path() / "solrun.txt").string()})
          .output,
      csv.output);
}

TEST_F(CsvOfABatch, TheExampleListsTheValidPuzzlesTheMethodLeft) {
  // The README's line, run by a shell as the user runs it: the program's
  // output through a pipe to grep.
  ProgramStart start;
  start.executable = "/bin/sh";
  start.arguments = {"-c", "\"$0\" --csv | grep ',n,1,'", SUDOKU_BINARY};
  start.keepOutput = true;
  const ProgramEnd grep = ProgramRun(folder.path(), start).finishUnbounded();
  ASSERT_EQ(grep.status, 0) << grep.errors;
  EXPECT_EQ(grep.output, "5," + kMixed[4].line + ",n,1," + kMixed[4].onlySolution + ",5,,\n");
}

// The counters of each solved puzzle are those its report shows; a puzzle
// not solved has none.
TEST_F(CsvOfABatch, TheCountersAreThoseOfEachReport) {
  const RunResult csv = runBatch(folder.path(), {"--csv", "--counters"});
  ASSERT_EQ(csv.status, 0) << csv.errors;
  const std::vector<std::string> rows = lfLines(csv.output);
  ASSERT_EQ(rows.size(), kMixed.size() + 1);
  EXPECT_EQ(rows[0],
            "record,puzzle,class,solutions,solution,position,source_line,source_id,"
            "clues,passes,guesses,crusher_trials,seconds");
  int withReport = 0;
  for (size_t k = 1; k < rows.size(); ++k) {
    const std::string& row = rows[k];
    std::string expected = ",,,,";  // not solved: no report with counters
    for (const char* prefix : {"", "k", "s", "sk"}) {
      const std::string name = prefix + std::string("run") + std::to_string(k) + ".txt";
      if (!folder.has(name) || row.find(",n,") != std::string::npos) continue;
      std::istringstream report(folder.read(name));
      int clues = 0, cells = 0, passes = 0, trials = 0, guesses = 0;
      std::string seconds;
      for (std::string line; std::getline(report, line);) {
        if (line.rfind("SOLVED by", 0) == 0) {
          std::istringstream words(line.substr(line.find(" in ") + 4));
          words >> seconds;
        }
        std::sscanf(line.c_str(),
                    "known cells %d actual cells %d trials: %d power trials %d guess %d", &clues,
                    &cells, &passes, &trials, &guesses);
      }
      expected = std::to_string(clues) + "," + std::to_string(passes) + "," +
                 std::to_string(guesses) + "," + std::to_string(trials) + "," + seconds;
      ++withReport;
    }
    EXPECT_EQ(row.substr(row.size() - expected.size()), expected) << row;
  }
  EXPECT_GT(withReport, 0);
}

TEST_F(CsvOfABatch, AnIncompleteLastRecordIsLeftOutAndSaid) {
  folder.write("solrun.txt", results + kEasyPuzzles[1] + " s\r\n123");
  const RunResult csv = runBatch(folder.path(), {"--csv"});
  ASSERT_EQ(csv.status, 0) << csv.errors;
  EXPECT_EQ(csv.output, expectedCsv(results));
  EXPECT_NE(csv.errors.find("the last record of 'solrun.txt' (line " +
                            std::to_string(4 + 2 * kMixed.size()) + ") is incomplete"),
            std::string::npos)
      << csv.errors;
}

// A batch made by --new from a CSV file with ids, separated by semicolons:
// each row names its line of the collection, its line in the user's file
// and its id there; --solutions gives a line per puzzle of that file, the
// first copy of a repeat empty.
TEST(Csv, TheRowsOfABatchFromNewJoinBackToTheUsersFile) {
  ScratchFolder folder;
  const std::string* e = kEasyPuzzles;
  folder.write("in.csv", "id;puzzle\r\n7;" + e[0] + "\r\n8;" + e[1] + "\r\n9;" + e[0] + "\r\nx,y;" +
                             e[2] + "\r\n");
  const RunResult made = runBatch(folder.path(), {"--new", "in.csv", "--name", "mine", "--run"});
  ASSERT_EQ(made.status, 0) << made.errors;
  std::vector<std::string> solutions;
  for (const RecordText& record : readRecords(folder.read("solmine.txt"))) {
    solutions.push_back(record.solution);
  }
  ASSERT_EQ(solutions.size(), 3u);
  const RunResult csv = runBatch(folder.path(), {"--csv"});
  ASSERT_EQ(csv.status, 0) << csv.errors;
  EXPECT_EQ(csv.errors, "");
  const std::vector<std::string> rows = lfLines(csv.output);
  ASSERT_EQ(rows.size(), 4u) << csv.output;
  EXPECT_EQ(rows[1], "1," + e[1] + ",s,1," + solutions[0] + ",1,3,8");
  EXPECT_EQ(rows[2], "2," + e[0] + ",s,1," + solutions[1] + ",2,4,9");
  EXPECT_EQ(rows[3], "3," + e[2] + ",s,1," + solutions[2] + ",3,5,\"x,y\"");
  const RunResult only = runBatch(folder.path(), {"--csv", "--solutions"});
  ASSERT_EQ(only.status, 0) << only.errors;
  EXPECT_EQ(only.output, "\n" + solutions[0] + "\n" + solutions[1] + "\n" + solutions[2] + "\n");
}

TEST(Csv, RefusesWhatIsNotAResultFileWithStatusTwo) {
  ScratchFolder folder;
  folder.write("mixed.txt", kEasyPuzzles[0] + "\r\n");
  ASSERT_EQ(::mkfifo((folder.path() / "fifo.txt").c_str(), 0600), 0);
  std::filesystem::create_directory(folder.path() / "sub.txt");
  struct Case {
    const char* arguments;
    const char* message;
  };
  for (const Case& each : {
           Case{"--csv",
                "cannot open 'contsusc.txt': No such file or directory\n  this folder "
                "holds no batch: name the result file"},
           Case{"--csv solnone.txt", "cannot open 'solnone.txt': No such file or directory"},
           Case{"--csv sub.txt", "cannot open 'sub.txt': Is a directory"},
           Case{"--csv fifo.txt", "cannot open 'fifo.txt': it is a FIFO, not a regular file"},
           Case{"--csv mixed.txt", "'mixed.txt': line 1: not the header of a result file"},
       }) {
    const RunResult run = runBatch(folder.path(), words(each.arguments));
    EXPECT_EQ(run.status, 2) << each.arguments;
    EXPECT_EQ(run.output, "") << each.arguments;
    EXPECT_EQ(run.errors.rfind(std::string("sudoku-batch: ") + each.message, 0), 0u)
        << each.arguments << ": " << run.errors;
  }
}

// A result file far larger than the memory the program gets is read in
// pieces: under an address-space limit below the file's size, every row
// comes out, in order.
TEST(Csv, AResultFileLargerThanTheMemoryIsExportedInPieces) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  ScratchFolder folder;
  const std::string solution =
      "483921657967345821251876493548132976729564138136798245372689514814253769695417382";
  const std::string puzzle =
      "003020600900305001001806400008102900700000008006708200002609500800203009005010300";
  constexpr int kRecords = 400000;  // 67 MB
  {
    std::ofstream out(folder.path() / "solbig.txt", std::ios::binary);
    out << "07-01-2008\r\ns=simple (newspaper level); g=guessing required; d=more difficult; "
           "k=needs crusher; n=not solved\r\n\r\n";
    for (int k = 0; k < kRecords; ++k) out << puzzle << " s\r\n" << solution << "\r\n";
  }
  std::FILE* output = std::tmpfile();
  ASSERT_NE(output, nullptr);
  ProgramStart start;
  start.arguments = {"--csv", "solbig.txt", "--jobs", "2"};
  start.memoryLimit = rlim_t{48} << 20;
  start.output = fileno(output);
  const ProgramEnd ended = ProgramRun(folder.path(), start).finish();
  EXPECT_EQ(ended.status, 0) << ended.errors;
  EXPECT_EQ(ended.errors, "");
  std::rewind(output);
  const std::string tail = "," + puzzle + ",s,1," + solution + ",,,";
  long rows = 0;
  char line[256];
  for (; std::fgets(line, sizeof line, output) != nullptr; ++rows) {
    if (rows == 0) continue;
    if (std::string(line) != std::to_string(rows) + tail + "\n") {
      ADD_FAILURE() << "row " << rows << ": " << line;
      break;
    }
  }
  std::fclose(output);
  EXPECT_EQ(rows, kRecords + 1);
}

}  // namespace
}  // namespace sudoku::testing
