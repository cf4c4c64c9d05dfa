#include "exact/exact_solver.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <string>
#include <vector>

#include "batch/puzzle_solve.h"
#include "report/pass_screen.h"
#include "report/records.h"
#include "report/result_file_reader.h"
#include "tests/test_data.h"
#include "tests/test_session.h"

namespace sudoku {
namespace {

constexpr const char* kPuzzle =
    "003020600900305001001806400008102900700000008006708200002609500800203009005010300";
constexpr const char* kSolution =
    "483921657967345821251876493548132976729564138136798245372689514814253769695417382";

// An unreadable text records a failure but does not stop the test; the empty grid is then returned
// so that the caller has something to work on.
ExactGrid gridOf(const std::string& text) {
  const std::optional<ExactGrid> grid = gridFromText(text);
  EXPECT_TRUE(grid) << text;
  return grid.value_or(ExactGrid{});
}

std::string textOf(const ExactGrid& grid) {
  const std::array<char, 81> text = textOfGrid(grid);
  return std::string(text.begin(), text.end());
}

/// `text` with cell `at` set to `digit`.
std::string with(std::string text, size_t at, char digit) {
  text[at] = digit;
  return text;
}

/// True when `solution` is a full grid that keeps the rules and the clues of `puzzle`.
bool solves(const std::string& solution, const std::string& puzzle) {
  // A text that gridOf cannot read becomes an empty grid and fails at the first cell. Clues are
  // compared as characters, so `puzzle` needs at least 81 of them, with '0' and '.' both meaning
  // empty.
  const ExactGrid grid = gridOf(solution);
  for (size_t at = 0; at < 81; ++at) {
    if (grid[at] == 0) return false;
    if (puzzle[at] != '0' && puzzle[at] != '.' && puzzle[at] != solution[at]) return false;
  }
  return !breaksRules(grid);
}

TEST(ExactSolver, CountsTheSolutionsOfKnownGrids) {
  const std::string empty(81, '0');
  // Every 1 and 2 of a solved grid emptied: they can be put back either way round.
  std::string twoWays = kSolution;
  for (char& ch : twoWays) ch = ch == '1' || ch == '2' ? '0' : ch;
  struct Case {
    const char* name;
    std::string grid;
    int solutions;
  };
  // Each bad clue in kPuzzle breaks a single rule, so a check missing for rows, columns or boxes
  // shows up by itself: 6 in cell 0 meets only the 6 in cell 6, 9 in cell 72 only the 9 in cell 9
  // of its column, and 9 in cell 1 only that same 9, through the box.
  const std::vector<Case> cases = {
      {"one solution", kPuzzle, 1},
      {"a full valid grid", kSolution, 1},
      {"a full grid with a digit twice", with(kSolution, 0, '9'), 0},
      {"a digit twice in a row", with(kPuzzle, 0, '6'), 0},
      {"a digit twice in a column", with(kPuzzle, 9 * 8, '9'), 0},
      {"a digit twice in a box", with(kPuzzle, 1, '9'), 0},
      // No digit repeats, but the first cell sees 1..8 in its row and 9 in its column.
      {"no solution without a repeated digit",
       "012345678900000000000000000200000000300000000400000000500000000600000000700000000", 0},
      {"the empty grid", empty, 2},
      {"every 1 and 2 emptied", twoWays, 2},
      {"one clue", with(empty, 40, '5'), 2},
  };
  for (const Case& each : cases) {
    const ExactAnswer answer = solveExactly(gridOf(each.grid));
    EXPECT_EQ(answer.solutions, each.solutions) << each.name;
    if (answer.solutions >= 1) {
      EXPECT_TRUE(solves(textOf(answer.solution), each.grid)) << each.name;
    } else {
      EXPECT_EQ(answer.solution, ExactGrid{}) << each.name;
    }
  }
  EXPECT_EQ(textOf(solveExactly(gridOf(kPuzzle)).solution), kSolution);
}

TEST(ExactSolver, ValuesAboveNineHaveNoSolution) {
  ExactGrid grid = gridOf(kPuzzle);
  grid[1] = 10;
  // The two results differ on purpose: 10 is no digit and so repeats nothing, yet no solution can
  // contain it.
  EXPECT_EQ(solveExactly(grid).solutions, 0);
  EXPECT_FALSE(breaksRules(grid));
}

TEST(ExactSolver, TellsRepeatedDigits) {
  EXPECT_FALSE(breaksRules(gridOf(kPuzzle)));
  EXPECT_FALSE(breaksRules(gridOf(kSolution)));
  EXPECT_FALSE(breaksRules(ExactGrid{}));
  EXPECT_TRUE(breaksRules(gridOf(with(kPuzzle, 0, '6'))));      // row
  EXPECT_TRUE(breaksRules(gridOf(with(kPuzzle, 9 * 8, '9'))));  // column
  EXPECT_TRUE(breaksRules(gridOf(with(kPuzzle, 1, '9'))));      // box
  EXPECT_TRUE(breaksRules(gridOf(with(kSolution, 80, '1'))));   // full grid
}

TEST(ExactSolver, ReadsAndWritesGridText) {
  const std::string dotted =
      "..3.2.6..9..3.5..1..18.64....81.29..7.......8..67.82....26.95..8..2.3..9..5.1.3..";
  EXPECT_EQ(textOf(gridOf(dotted)), kPuzzle);
  EXPECT_EQ(textOf(gridOf(kSolution)), kSolution);
  for (const std::string& bad :
       {std::string(80, '0'), std::string(82, '0'), with(kPuzzle, 5, 'x'), with(kPuzzle, 5, ' ')}) {
    EXPECT_FALSE(gridFromText(bad)) << bad;
  }
}

/// A plain search to hold the exact solver against: the empty cell with the
/// fewest digits left, each digit in turn, solutions counted to `limit`.
int countByPlainSearch(ExactGrid& grid, int limit) {
  // The digits seen are gathered anew on each call, bit d standing for digit d. Clues are not
  // checked against each other, so the caller must pass a grid that keeps the rules.
  std::uint32_t rows[9] = {};
  std::uint32_t columns[9] = {};
  std::uint32_t boxes[9] = {};
  const auto boxOf = [](int cell) { return cell / 27 * 3 + cell % 9 / 3; };
  for (int cell = 0; cell < 81; ++cell) {
    // An empty cell sets bit 0, which the mask 0x3FE, bits 1 to 9, drops again below.
    const std::uint32_t bit = 1u << grid[static_cast<size_t>(cell)];
    rows[cell / 9] |= bit;
    columns[cell % 9] |= bit;
    boxes[boxOf(cell)] |= bit;
  }
  int best = -1;
  std::uint32_t bestDigits = 0;
  for (int cell = 0; cell < 81; ++cell) {
    if (grid[static_cast<size_t>(cell)]) continue;
    // In kPuzzle, cell 0 sees 2, 3, 6 in its row, 7, 8, 9 in its column and 1, 3, 9 in its box,
    // which leaves bits 4 and 5.
    const std::uint32_t digits = ~(rows[cell / 9] | columns[cell % 9] | boxes[boxOf(cell)]) & 0x3FE;
    if (best < 0 || std::popcount(digits) < std::popcount(bestDigits)) {
      best = cell;
      bestDigits = digits;
    }
  }
  // No empty cell is left, and each digit placed was free in its row, column and box, so this is
  // one solution. A cell with no digits left is picked as best instead, and the loop below then
  // runs zero times and returns 0.
  if (best < 0) return 1;
  int found = 0;
  for (std::uint32_t digits = bestDigits; digits && found < limit; digits &= digits - 1) {
    grid[static_cast<size_t>(best)] = static_cast<std::uint8_t>(std::countr_zero(digits));
    // The deeper call gets only what is still wanted: with a limit of 2 and one solution found, it
    // stops at 1. The total therefore never passes the limit.
    found += countByPlainSearch(grid, limit - found);
  }
  // Emptying the cell again hands the grid back as it came, which the callers further up rely on
  // when they try their next digit.
  grid[static_cast<size_t>(best)] = 0;
  return found;
}

TEST(ExactSolver, CountsAsAPlainSearchOnHardPuzzlesAndTheirVariants) {
  // Each hard puzzle as it is, with a clue taken away, and with a digit that
  // keeps the rules put where its solution has another: counts of 1, 2 and 0
  // that the search only finds deep in its tree. The branch choice and the
  // propagation are where a faster solver can go wrong, so a few hundred.
  int ofCount[3] = {};
  std::vector<std::string> puzzles = testing::dataPuzzles("HardestDatabase110626.txt", 20);
  for (const std::string& more : testing::dataPuzzles("top1465.txt", 100)) puzzles.push_back(more);
  for (size_t at = 0; at < puzzles.size(); ++at) {
    const ExactGrid puzzle = gridOf(puzzles[at]);
    const ExactGrid solution = solveExactly(puzzle).solution;
    std::vector<ExactGrid> variants = {puzzle, puzzle, puzzle};
    std::vector<size_t> clues;
    std::vector<size_t> empty;
    for (size_t cell = 0; cell < 81; ++cell) (puzzle[cell] ? clues : empty).push_back(cell);
    variants[1][clues[at % clues.size()]] = 0;
    for (size_t cell : empty) {
      for (std::uint8_t digit = 1; digit <= 9 && variants[2] == puzzle; ++digit) {
        ExactGrid wrong = puzzle;
        wrong[cell] = digit;
        if (digit != solution[cell] && !breaksRules(wrong)) variants[2] = wrong;
      }
      if (variants[2] != puzzle) break;
    }
    for (const ExactGrid& variant : variants) {
      ExactGrid searched = variant;
      const int expected = countByPlainSearch(searched, 2);
      const ExactAnswer answer = solveExactly(variant);
      EXPECT_EQ(answer.solutions, expected) << textOf(variant);
      if (answer.solutions >= 1) {
        EXPECT_TRUE(solves(textOf(answer.solution), textOf(variant))) << textOf(variant);
      }
      ++ofCount[expected];
    }
  }
  for (int count = 0; count < 3; ++count) EXPECT_GT(ofCount[count], 0) << count;
}

/// A puzzle the method solved has a solution; when it has only one, it is the
/// method's. Returns true when it has only one.
bool expectAgreement(const std::string& puzzle, const std::string& methodSolution,
                     const std::string& where) {
  const ExactAnswer answer = solveExactly(gridOf(puzzle));
  EXPECT_GE(answer.solutions, 1) << where << ": " << puzzle;
  EXPECT_TRUE(solves(methodSolution, puzzle)) << where << ": " << puzzle;
  // With several solutions the method may rightly have found another one than the solver, so only
  // the rules and clues are checked.
  if (answer.solutions != 1) return false;
  EXPECT_EQ(textOf(answer.solution), methodSolution) << where << ": " << puzzle;
  return true;
}

// Class codes without their first character, which callers cut off before looking them up here.
const std::set<std::string> kSolvedCodes = {"s", "g", "d", "k", "k+"};

TEST(ExactSolver, AgreesWithTheGoldenBatches) {
  int compared = 0;
  for (const char* batch : {"builtins", "top95_zeros", "kyubyong_test", "plb_sudoku"}) {
    const std::string text =
        testing::readDataFile(std::string("golden/") + batch + "/expected/solrun.txt");
    ResultFileReader reader(text);
    for (ResultRecord record; reader.next(record);) {
      if (!kSolvedCodes.count(std::string(record.classCode.substr(1)))) continue;
      // Adds 1 only for a puzzle with a single solution, where the two solutions were really
      // compared.
      compared += expectAgreement(std::string(record.puzzle), std::string(record.solution), batch);
    }
    EXPECT_FALSE(reader.problem()) << batch;
  }
  EXPECT_GT(compared, 100);
}

/// The method's class code and solution line for one collection line, as a
/// batch finds them, with the files in memory.
std::pair<std::string, std::string> solveByTheMethod(const std::string& line) {
  testing::TestSession run;
  RecordWriter records(run.session.folder, false);
  records.setOutputName("run");
  records.startResultFile(run.session.folder);
  Puzzle puzzle;
  startPuzzle(puzzle, run.clock);
  puzzle.collectionLine = line;
  puzzle.reportName = "run1.txt";
  {
    ScreenPassDisplay display(run.session, "");
    solveCollectionLine(puzzle, run.session, records, display);
  }
  const std::string result = run.scratch.read("solrun.txt");
  // Starting the search at size - 3 passes over the line end that closes the file, so it finds the
  // one before the last line. With a one-character line followed by an 81-character one, the size
  // is 86, the match is at 1 and the solution starts at 3. The file must hold a line before the
  // solution.
  const size_t firstEnd = result.rfind("\r\n", result.size() - 3);
  const std::string solution = result.substr(firstEnd + 2, 81);
  std::string code = records.lastClassCode();
  return {code.substr(1), solution};
}

TEST(ExactSolver, AgreesWithTheMethodOnPublicCollections) {
  struct Sample {
    const char* file;
    size_t count;
  };
  int compared = 0;
  for (const Sample& sample :
       {Sample{"puzzles_5000.csv", 600}, Sample{"17puz49158.txt", 300}, Sample{"top1465.txt", 100},
        Sample{"HardestDatabase110626.txt", 12}}) {
    const std::vector<std::string> lines =
        testing::dataFileLines(std::string("data/") + sample.file, sample.count);
    for (const std::string& text : lines) {
      std::string puzzle = text.substr(0, 81);
      for (char& ch : puzzle) ch = ch == '.' ? '0' : ch;
      const auto [code, solution] = solveByTheMethod(puzzle);
      if (!kSolvedCodes.count(code)) continue;
      compared += expectAgreement(puzzle, solution, sample.file);
    }
  }
  // The samples ask for 1012 lines in all, so most must be both solved by the method and unique.
  EXPECT_GT(compared, 900);
}

}  // namespace
}  // namespace sudoku
