#include "app/csv_export.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "files/file_error.h"
#include "platform/refusal.h"
#include "report/records.h"
#include "tests/test_data.h"

namespace sudoku {
namespace {

const std::string kHeader = std::string(kVersionDate) + "\r\n" + kClassLegend + "\r\n\r\n";
const std::string kPuzzle =
    "003020600900305001001806400008102900700000008006708200002609500800203009005010300";
const std::string kSolution =
    "483921657967345821251876493548132976729564138136798245372689514814253769695417382";
const std::string kNines(81, '9');
const std::string kHeaderRow =
    "record,puzzle,class,solutions,solution,position,source_line,source_id\n";
const std::string kSixteens =
    "161616161616161616161616161616161616161616161616161616161616161616161616161616161";

std::string record(const std::string& puzzle, const std::string& code, const std::string& second) {
  return puzzle + " " + code + "\r\n" + second + "\r\n";
}

struct Exported {
  std::string csv;
  CsvExport done;
};

// The few records of the small tests fit in one piece, so even with four threads a single worker
// starts.
Exported exportText(const std::string& text, int threads = 4) {
  Exported out;
  out.done = exportResultCsv(text, "solrun.txt", threads,
                             [&](std::string_view piece) { out.csv += piece; });
  return out;
}

TEST(CsvExport, EveryRecordGetsItsCountAndTheSolutionThereIs) {
  std::string twoWays = kSolution;  // every 1 and 2 can swap places
  for (char& ch : twoWays) ch = ch == '1' || ch == '2' ? '0' : ch;
  std::string repeated = kPuzzle;
  repeated[0] = '6';  // a second 6 in the first row
  // No digit twice, but the first cell has none left.
  const std::string stuck =
      "012345678900000000000000000200000000300000000400000000500000000600000000700000000";
  const std::string text = kHeader + record(kPuzzle, "g", kSolution) +
                           record(kPuzzle, "n", kNines) + record(repeated, "n", kNines) +
                           record(stuck, "n", kSixteens) + record(twoWays, "s", kSolution) +
                           record(twoWays, "n", kNines) + record(kPuzzle, "k+", kSolution);
  const Exported out = exportText(text);
  EXPECT_EQ(out.csv, kHeaderRow +
                         ""
                         "1," +
                         kPuzzle + ",g,1," + kSolution + ",,,\n" + "2," + kPuzzle + ",n,1," +
                         kSolution + ",,,\n" + "3," + repeated + ",n,0,,,,\n" + "4," + stuck +
                         ",n,0,,,,\n" + "5," + twoWays + ",s,2," + kSolution + ",,,\n" + "6," +
                         twoWays + ",n,2,,,,\n" + "7," + kPuzzle + ",k+,1," + kSolution + ",,,\n");
  EXPECT_EQ(out.done.rows, 7u);
  EXPECT_EQ(out.done.badPuzzles, 0u);
  EXPECT_EQ(out.done.incompleteLine, 0u);
  EXPECT_EQ(describeCsvExport(out.done, "solrun.txt"), "");
}

TEST(CsvExport, APuzzleThatIsNotEightyOneDigitsGetsEmptyColumnsAndACount) {
  const std::string text = kHeader + record(kPuzzle, "s", kSolution) +
                           record("12,\"3", "n", kNines) + record(kPuzzle + "0", "n", kNines);
  const Exported out = exportText(text);
  EXPECT_EQ(out.csv, kHeaderRow +
                         ""
                         "1," +
                         kPuzzle + ",s,1," + kSolution + ",,,\n" + "2,\"12,\"\"3\",n,,,,,\n" +
                         "3," + kPuzzle + "0,n,,,,,\n");
  EXPECT_EQ(out.done.badPuzzles, 2u);
  EXPECT_EQ(out.done.firstBadPuzzleLine, 6u);
  const std::string said = describeCsvExport(out.done, "solrun.txt");
  EXPECT_NE(said.find("2 records of 'solrun.txt' (the first on line 6)"), std::string::npos)
      << said;
}

// An edited record's solution is not passed on: one with a 0 in it, one that
// changes a clue, one with a digit twice in a row, one of a puzzle that has
// no solution. The solution column then holds what the exact solver knows.
TEST(CsvExport, ASolutionThatDoesNotSolveItsPuzzleIsLeftOutAndCounted) {
  std::string withZero = kSolution;
  withZero[40] = '0';
  std::string clueChanged = kSolution;
  std::swap(clueChanged[2], clueChanged[3]);  // the 3 at cell 3 is a clue; the row stays whole
  std::string twiceInARow = kSolution;
  twiceInARow[0] = twiceInARow[1];
  std::string repeated = kPuzzle;
  repeated[0] = '6';  // a second 6 in the first row: no solution
  const std::string text = kHeader + record(kPuzzle, "s", kSolution) +
                           record(kPuzzle, "g", withZero) + record(kPuzzle, "d", clueChanged) +
                           record(kPuzzle, "k", twiceInARow) + record(repeated, "g", kSolution);
  const Exported out = exportText(text);
  EXPECT_EQ(out.csv, kHeaderRow + "1," + kPuzzle + ",s,1," + kSolution + ",,,\n2," + kPuzzle +
                         ",g,1," + kSolution + ",,,\n3," + kPuzzle + ",d,1," + kSolution +
                         ",,,\n4," + kPuzzle + ",k,1," + kSolution + ",,,\n5," + repeated +
                         ",g,0,,,,\n");
  EXPECT_EQ(out.done.badSolutions, 4u);
  EXPECT_EQ(out.done.firstBadSolutionLine, 7u);
  const std::string said = describeCsvExport(out.done, "solrun.txt");
  EXPECT_NE(said.find("4 records of 'solrun.txt' (the first on line 7) hold a solution that is "
                      "not a whole grid keeping the puzzle's digits"),
            std::string::npos)
      << said;
}

// kPuzzle and kSolution with every digit d made d + shift (9 wraps to 1):
// another puzzle, its solution made the same way.
std::string relabelled(const std::string& grid, int shift) {
  std::string out = grid;
  for (char& ch : out) {
    if (ch != '0') ch = static_cast<char>('1' + (ch - '1' + shift) % 9);
  }
  return out;
}

// The rows find their line of the collection in its order, one out of order
// by searching it whole, and the sources file of --new gives the line and
// id in the user's file; only the solutions come a line per puzzle of that
// file, empty for a puzzle without a record (a repeat, one cut short).
TEST(CsvExport, RowsJoinBackToTheCollectionAndTheUsersFile) {
  std::vector<std::string> p, solved;
  for (int k = 0; k < 5; ++k) {
    p.push_back(relabelled(kPuzzle, k));
    solved.push_back(relabelled(kSolution, k));
  }
  // The user's file held p0, p2, p1, p2, p3 (ids a, -, b, "x,y", none);
  // p4 is in no collection.
  const std::string collection =
      p[0] + "\r\n" + p[1] + "\r\n" + p[2] + "\r\n" + p[3] + "\r\n" + p[3] + "\r\n";
  const std::string sources =
      "#sudoku-batch sources 5\npuzzle,source_line,source_puzzle,"
      "source_id\n" +
      p[0] + ",2,1,a\n" + p[1] + ",4,3,b\n" + p[2] + ",5,4,\"x,y\"\n" + p[3] + ",6,5,\n" + p[3] +
      ",6,5,\n";
  const std::string results = kHeader + record(p[0], "s", solved[0]) +
                              record(p[2], "g", solved[2]) + record(p[3], "s", solved[3]) +
                              record(p[1], "s", solved[1]) + record(p[4], "s", solved[4]);
  CsvRequest request;
  request.results = csvFileOf(results, "solrun.txt");
  request.collection = csvFileOf(collection, "c.txt");
  request.sources = csvFileOf(sources, "c.sources.csv");
  request.threads = 3;
  std::string csv;
  CsvExport done = exportResultCsv(request, [&](std::string_view piece) { csv += piece; });
  EXPECT_EQ(csv, kHeaderRow + "1," + p[0] + ",s,1," + solved[0] + ",1,2,a\n" + "2," + p[2] +
                     ",g,1," + solved[2] + ",3,5,\"x,y\"\n" + "3," + p[3] + ",s,1," + solved[3] +
                     ",4,6,\n" + "4," + p[1] + ",s,1," + solved[1] + ",2,4,b\n" + "5," + p[4] +
                     ",s,1," + solved[4] + ",,,\n");
  EXPECT_EQ(done.unplaced, 1u);
  EXPECT_EQ(done.firstUnplacedLine, 12u);
  EXPECT_EQ(done.sourcesDifferAt, 0u);
  EXPECT_NE(describeCsvExport(done, "solrun.txt", "c.txt", "c.sources.csv")
                .find("1 record of 'solrun.txt' (the first on line 12) hold a puzzle that "
                      "'c.txt' does not hold"),
            std::string::npos);

  request.solutionsOnly = true;
  csv.clear();
  exportResultCsv(request, [&](std::string_view piece) { csv += piece; });
  EXPECT_EQ(csv, solved[0] + "\n\n\n" + solved[2] + "\n" + solved[3] + "\n");

  // Without the sources, the collection is the user's file: its lines less
  // the end marker.
  request.sources = {};
  csv.clear();
  exportResultCsv(request, [&](std::string_view piece) { csv += piece; });
  EXPECT_EQ(csv, solved[0] + "\n\n" + solved[2] + "\n" + solved[3] + "\n");

  // A collection changed after --new wrote the sources: the source columns
  // stop where the two part.
  request.solutionsOnly = false;
  request.sources = csvFileOf(sources, "c.sources.csv");
  const std::string changed = p[0] + "\r\n" + p[4] + "\r\n" + p[2] + "\r\n" + p[3] + "\r\n";
  request.collection = csvFileOf(changed, "c.txt");
  csv.clear();
  done = exportResultCsv(request, [&](std::string_view piece) { csv += piece; });
  EXPECT_NE(csv.find("1," + p[0] + ",s,1," + solved[0] + ",1,2,a\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("2," + p[2] + ",g,1," + solved[2] + ",3,,\n"), std::string::npos) << csv;
  EXPECT_EQ(done.sourcesDifferAt, 2u);
}

// A line of the collection longer than the pieces it is read in counts as
// one line, whatever its length.
TEST(CsvExport, ALongLineOfTheCollectionCountsAsOne) {
  const std::string p0 = relabelled(kPuzzle, 0), p1 = relabelled(kPuzzle, 1);
  const std::string collection =
      p0 + "\r\n" + std::string(3 << 20, '5') + "\r\n" + p1 + "\r\n" + p1 + "\r\n";
  const std::string results = kHeader + record(p0, "s", relabelled(kSolution, 0)) +
                              record(p1, "s", relabelled(kSolution, 1));
  CsvRequest request;
  request.results = csvFileOf(results, "solrun.txt");
  request.collection = csvFileOf(collection, "c.txt");
  std::string csv;
  const CsvExport done = exportResultCsv(request, [&](std::string_view piece) { csv += piece; });
  EXPECT_NE(csv.find(relabelled(kSolution, 0) + ",1,,\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find(relabelled(kSolution, 1) + ",3,,\n"), std::string::npos) << csv;
  EXPECT_EQ(done.unplaced, 0u);
}

// A collection that holds none of the records' puzzles is searched whole a
// few times only, not once for every record.
TEST(CsvExport, AnotherCollectionIsGivenUpAfterAFewWholeSearches) {
  std::string results = kHeader;
  for (int k = 0; k < 50; ++k) results += record(kPuzzle, "s", kSolution);
  const std::string other = relabelled(kPuzzle, 1) + "\r\n";
  size_t reads = 0;
  CsvRequest request;
  request.results = csvFileOf(results, "solrun.txt");
  request.collection = csvFileOf(other, "c.txt");
  const ReadAt counted = request.collection.read;
  request.collection.read = [&](uint64_t offset, char* data, size_t size) {
    ++reads;
    return counted(offset, data, size);
  };
  std::string csv;
  const CsvExport done = exportResultCsv(request, [&](std::string_view piece) { csv += piece; });
  EXPECT_EQ(done.unplaced, 50u);
  EXPECT_TRUE(done.placesGivenUp);
  EXPECT_LE(reads, 20u);
}

// The head of a solution report as the batch writes it, with its counters.
std::string report(const std::string& puzzle, const std::string& solution,
                   const std::string& counters, const std::string& seconds) {
  return "HELLO\r\n" + puzzle + "\r\n" + solution + "\r\n\r\n(grid)\r\n\r\n\r\n" +
         "SOLVED by    ZORVALDINE QUIBTORP in  " + seconds + "  s   WITHOUT GAMBLING\r\n\r\n" +
         "(grid)\r\n\r\n" + counters + "\r\n\r\ndate: 01-02-2027\r\n";
}

// The counters come from the report of each solved record, found under its
// prefix and its number, or a few numbers on where stops skipped puzzles;
// a record without a report, or whose report is of another puzzle, and a
// record of class n get empty columns.
TEST(CsvExport, TheCountersComeFromTheReportOfEachSolvedRecord) {
  std::vector<std::string> p, solved;
  for (int k = 0; k < 6; ++k) {
    p.push_back(relabelled(kPuzzle, k));
    solved.push_back(relabelled(kSolution, k));
  }
  const std::string counters =
      "known cells  23  actual cells  81  trials: 4  power trials  12  "
      "guess  2 ";
  const std::map<std::string, std::string> reports = {
      {"run1.txt", report(p[0], solved[0], counters, "0.25")},
      // record 2 is report 3: the puzzle of report 2 was skipped
      {"krun3.txt", report(p[1], solved[1], counters, "1.5")},
      {"skrun4.txt", report(p[2], solved[2], counters, "12")},
      {"run5.txt", report(p[0], solved[0], counters, "1")},  // another puzzle's
  };
  const std::string results = kHeader + record(p[0], "s", solved[0]) +
                              record(p[1], "k", solved[1]) + record(p[2], "k+", solved[2]) +
                              record(p[3], "g", solved[3]) + record(p[4], "n", kNines);
  CsvRequest request;
  request.results = csvFileOf(results, "solrun.txt");
  request.threads = 2;
  request.counters = true;
  request.outputName = "run";
  request.readReport = [&reports](const std::string& name) {
    const auto found = reports.find(name);
    return found == reports.end() ? std::string() : found->second;
  };
  std::string csv;
  exportResultCsv(request, [&](std::string_view piece) { csv += piece; });
  EXPECT_EQ(csv,
            "record,puzzle,class,solutions,solution,position,source_line,source_id,clues,"
            "passes,guesses,crusher_trials,seconds\n"
            "1," +
                p[0] + ",s,1," + solved[0] + ",,,,23,4,2,12,0.25\n" + "2," + p[1] + ",k,1," +
                solved[1] + ",,,,23,4,2,12,1.5\n" + "3," + p[2] + ",k+,1," + solved[2] +
                ",,,,23,4,2,12,12\n" + "4," + p[3] + ",g,1," + solved[3] + ",,,,,,,,\n" + "5," +
                p[4] + ",n,1," + solved[4] + ",,,,,,,,\n");
}

TEST(CsvExport, AnIncompleteLastRecordIsLeftOutAndSaid) {
  const std::string text =
      kHeader + record(kPuzzle, "s", kSolution) + kPuzzle + " g\r\n" + kSolution.substr(0, 40);
  const Exported out = exportText(text);
  EXPECT_EQ(out.csv, kHeaderRow + "1," + kPuzzle + ",s,1," + kSolution + ",,,\n");
  EXPECT_EQ(out.done.incompleteLine, 6u);
  const std::string said = describeCsvExport(out.done, "solrun.txt");
  EXPECT_NE(said.find("the last record of 'solrun.txt' (line 6) is incomplete"), std::string::npos)
      << said;
}

TEST(CsvExport, NotAResultFileIsRefusedWithTheFileAndTheLineBeforeAnyRow) {
  // A fault far into the file, past the first pieces read, is found before
  // any row is written too; so is a line longer than any result file holds.
  std::string longFile = kHeader;
  for (int k = 0; k < 20000; ++k) longFile += record(kPuzzle, "s", kSolution);
  const std::string farFault = longFile + record(kPuzzle, "x", kSolution);
  const std::string longLine = longFile + std::string(9 << 20, '1');
  for (const auto& [text, line] : std::vector<std::pair<std::string, std::string>>{
           {farFault, "line 40004"},
           {longLine, "line 40004"},
           {std::string(9 << 20, '7'), "line 1"},
           {kPuzzle + "\r\n" + kPuzzle + "\r\n", "line 1"},
           {kHeader + record(kPuzzle, "s", kSolution) + kPuzzle + "\r\n" + kSolution + "\r\n",
            "line 6"},
           {kHeader + record(kPuzzle, "s", kSolution) + record(kPuzzle, "s", "12"), "line 7"}}) {
    std::string written;
    try {
      exportResultCsv(text, "solrun.txt", 2, [&](std::string_view piece) { written += piece; });
      ADD_FAILURE() << "accepted: " << text;
    } catch (const Refusal& error) {
      EXPECT_EQ(std::string(error.what()).rfind("'solrun.txt': " + line + ": ", 0), 0u)
          << error.what();
    }
    EXPECT_EQ(written, "");
  }
}

// Rows keep the file's order whatever thread solved them, across many pieces.
TEST(CsvExport, TheRowsAreTheSameOnOneThreadAndOnMany) {
  // With 5000 puzzles there are 3 pieces, so the run on 7 threads has up to 3 workers that may
  // finish in any order.
  std::string text = kHeader;
  std::vector<std::string> puzzles;
  for (std::string line : testing::dataFileLines("data/17puz49158.txt", 5000)) {
    line = line.substr(0, 81);
    // The export takes digits only, so a '.' for an empty cell becomes '0'.
    for (char& ch : line) ch = ch == '.' ? '0' : ch;
    puzzles.push_back(line);
    text += record(line, "n", kNines);
  }
  const Exported one = exportText(text, 1);
  const Exported many = exportText(text, 7);
  EXPECT_EQ(one.done.rows, puzzles.size());
  EXPECT_EQ(one.csv, many.csv);
  // Each row holds its own puzzle, in the file's order.
  size_t at = one.csv.find('\n') + 1;
  // at is the start of the current row; one past the next line end is the following row. The 1 in
  // the expected text also demands that each puzzle has exactly one solution.
  for (size_t k = 0; k < puzzles.size(); ++k) {
    const std::string start = std::to_string(k + 1) + "," + puzzles[k] + ",n,1,";
    ASSERT_EQ(one.csv.compare(at, start.size(), start), 0) << k;
    at = one.csv.find('\n', at) + 1;
  }
}

}  // namespace
}  // namespace sudoku
