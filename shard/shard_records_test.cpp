/*
 * Runs recordProblem over a table of records, each checked against the same puzzle, and compares
 * the answer with the expected start of the message. The failing records are made by small edits
 * of one valid puzzle and its solution, so each row aims at a particular check.
 */
#include "shard/shard_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sudoku {
namespace {

// A puzzle and its one solution.
constexpr const char* kPuzzle =
    "003020600900305001001806400008102900700000008006708200002609500800203009005010300";
constexpr const char* kSolution =
    "483921657967345821251876493548132976729564138136798245372689514814253769695417382";

struct RecordCase {
  const char* what;
  std::string puzzle, code, second;
  const char* problem;  // the start of the problem, "" for none
};

TEST(RecordProblem, TakesOnlyTheRecordTheBatchWritesForThePuzzle) {
  std::string otherPuzzle = kPuzzle;
  otherPuzzle[2] = '4';
  // The row expects the "not a whole" message although a clue is lost too, so the grid check must
  // report before the clue check.
  std::string lostClue = kSolution;
  std::swap(lostClue[2], lostClue[3]);  // no longer the clue 3 in cell 3, nor a whole grid
  // Rows 1 and 2 share a band, so swapping them keeps every row, column and box valid. Cell 3 then
  // holds 7 where the puzzle gives 3, the first clue broken.
  std::string swappedRows = std::string(kSolution).substr(9, 9) +
                            std::string(kSolution).substr(0, 9) +
                            std::string(kSolution).substr(18);  // a grid, but not the clues'
  const std::vector<RecordCase> cases = {
      {"solved", kPuzzle, " s", kSolution, ""},
      {"solved by the crusher", kPuzzle, " k", kSolution, ""},
      {"another puzzle", otherPuzzle, " s", kSolution, "holds the puzzle"},
      {"no class of the batch", kPuzzle, " x", kSolution, "has the class code ' x'"},
      {"a solution that is no grid", kPuzzle, " g", lostClue, "has a solution that is not a whole"},
      {"a grid that drops a clue", kPuzzle, " d", swappedRows,
       "has a solution that does not keep the clue of cell 3"},
      {"not solved, the nines", kPuzzle, " n", std::string(81, '9'), ""},
      {"not solved with a solution", kPuzzle, " n", kSolution, "is of class n but"},
  };
  for (const RecordCase& c : cases) {
    ResultRecord record;
    record.puzzle = c.puzzle;
    record.classCode = c.code;
    record.classIndex = classCodeIndex(c.code);
    record.solution = c.second;
    const std::string problem = recordProblem(kPuzzle, record);
    // Success needs an exact comparison, since every string starts with "" and the prefix test
    // would pass whatever came back.
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "") << c.what;
    } else {
      // With position 0, rfind can match only at the start, so the rest of the message may change
      // freely.
      EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.what << ": " << problem;
    }
  }
}

}  // namespace
}  // namespace sudoku
