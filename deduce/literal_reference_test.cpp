// The deduction engine against a straight transcription of the procedures on
// the full layered table: numbers per (row, column, layer, digit) and texts as
// strings. Every pass of every puzzle of two collections must agree on every
// layer, every text and every counter.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "deduce/pass_loop.h"
#include "tests/test_grid.h"

namespace sudoku {
namespace {

using testing::puzzleFromLine;
using testing::readCollection;

/// The full layered table and the counters, procedure by procedure.
struct Literal {
  // Indexed as row, column, layer, digit, with row and column 0 left at zero. Layer 0 holds the
  // value at digit 0, layers 1..9 hold candidate d as the number d or 0, layers 10..13 the box
  // bounds, and layer 14 the pair marks by digit.
  int cells[10][10][15][10] = {};
  std::string text[10][10];
  int digitCount[10] = {};
  int digitTally[11] = {};
  int passCount = 0, passLimit = 15, actualCells = 0, notSolved = 0;
  int hiddenSingleTurn = 0, nakedSinglesFound = 0;
  std::vector<std::string> passTexts;  ///< all 81 texts at each drawing

  // Needs at least 81 characters, read row by row: row 2, column 3 is character 11. Anything but
  // 1..9 counts as an empty cell.
  void load(const std::string& line) {
    for (int r = 1; r <= 9; ++r) {
      for (int c = 1; c <= 9; ++c) {
        const char ch = line[static_cast<size_t>(9 * (r - 1) + c - 1)];
        cells[r][c][0][0] = ch >= '1' && ch <= '9' ? ch - '0' : 0;
        // Integer division snaps to the box's first line: row 5 gives 3 * (4 / 3) + 1 = 4, so its
        // box spans rows 4..6.
        const int top = 3 * ((r - 1) / 3) + 1, left = 3 * ((c - 1) / 3) + 1;
        cells[r][c][10][0] = top;
        cells[r][c][11][0] = top + 2;
        cells[r][c][12][0] = left;
        cells[r][c][13][0] = left + 2;
      }
    }
  }

  // Rebuilds the candidates from the values alone. Filled cells end with none, and digits that
  // pair marks had removed come back until applyPairMarks runs again.
  void markCandidates() {
    for (int r = 1; r <= 9; ++r)
      for (int c = 1; c <= 9; ++c)
        for (int d = 1; d <= 9; ++d) cells[r][c][d][0] = 0;
    for (int d = 1; d <= 9; ++d) {
      for (int r = 1; r <= 9; ++r) {
        for (int c = 1; c <= 9; ++c) {
          if (cells[r][c][0][0] != 0) continue;
          bool present = false;
          for (int k = 1; k <= 9; ++k) present = present || cells[r][k][0][0] == d;
          for (int k = 1; k <= 9; ++k) present = present || cells[k][c][0][0] == d;
          for (int bc = cells[r][c][12][0]; bc <= cells[r][c][13][0]; ++bc)
            for (int br = cells[r][c][10][0]; br <= cells[r][c][11][0]; ++br)
              present = present || cells[br][bc][0][0] == d;
          cells[r][c][d][0] = present ? 0 : d;
        }
      }
    }
  }

  // Places at most one digit per call. The scan keeps the highest digit with a single place: if 2
  // and 7 both qualify, 7 is set and 2 waits for a later pass.
  void searchUnit(const std::vector<std::pair<int, int>>& unit) {
    for (int d = 1; d <= 9; ++d) digitCount[d] = 0;
    for (auto [r, c] : unit)
      for (int d = 1; d <= 9; ++d)
        if (cells[r][c][d][0] != 0) digitCount[d] += 1;
    int chosen = 0;
    for (int d = 1; d <= 9; ++d)
      if (digitCount[d] == 1) chosen = d;
    // Going on with 0 would read layer 0 as candidates and wipe the unit's filled cells.
    if (chosen == 0) return;
    for (auto [r, c] : unit) {
      if (cells[r][c][chosen][0] != 0) {
        cells[r][c][0][0] = chosen;
        // The filled cell stops counting for later units and for findNakedSingles. The same digit
        // in other cells stays a candidate until the next markCandidates.
        for (int d = 1; d <= 9; ++d) cells[r][c][d][0] = 0;
      }
    }
  }

  // Each call searches one kind of unit, in the rotation rows, columns, boxes. The turn outlives
  // runPassLoop, so a second run resumes where the first stopped.
  void findHiddenSingles() {
    hiddenSingleTurn += 1;
    if (hiddenSingleTurn == 4) hiddenSingleTurn = 1;
    std::vector<std::pair<int, int>> unit;
    for (int u = 1; u <= 9; ++u) {
      unit.clear();
      if (hiddenSingleTurn == 1)
        for (int c = 1; c <= 9; ++c) unit.push_back({u, c});
      if (hiddenSingleTurn == 2)
        for (int r = 1; r <= 9; ++r) unit.push_back({r, u});
      if (hiddenSingleTurn == 3) {
        // Boxes are numbered left to right, then down: u = 6 gives top 4 and left 7.
        const int top = 3 * ((u - 1) / 3) + 1, left = 3 * ((u - 1) % 3) + 1;
        for (int r = top; r <= top + 2; ++r)
          for (int c = left; c <= left + 2; ++c) unit.push_back({r, c});
      }
      if (!unit.empty()) searchUnit(unit);
    }
  }

  // Marks are never cleared, so they are applied afresh to each rebuilt candidate set. This comes
  // after findHiddenSingles, which therefore counts candidates without regard to marks.
  void applyPairMarks() {
    for (int r = 1; r <= 9; ++r)
      for (int c = 1; c <= 9; ++c)
        for (int d = 1; d <= 9; ++d)
          if (cells[r][c][14][d] != 0) cells[r][c][d][0] = 0;
  }

  // Candidates are joined in ascending order, so equal sets give equal strings, which pairTest
  // relies on. A lone candidate reads just like a value, and an empty cell with no candidates
  // gives an empty text.
  void refreshCellTexts() {
    for (int r = 1; r <= 9; ++r) {
      for (int c = 1; c <= 9; ++c) {
        text[r][c] = "";
        if (cells[r][c][0][0] != 0) {
          text[r][c] = std::to_string(cells[r][c][0][0]);
        } else {
          for (int d = 1; d <= 9; ++d)
            if (cells[r][c][d][0] != 0) text[r][c] += std::to_string(d);
        }
      }
    }
  }

  // Fills the cells but leaves their candidates and texts alone. The nonzero result sends the loop
  // round again, where both are rebuilt.
  int findNakedSingles() {
    nakedSinglesFound = 0;
    for (int r = 1; r <= 9; ++r) {
      for (int c = 1; c <= 9; ++c) {
        int count = 0, last = 0;
        for (int d = 1; d <= 9; ++d) {
          if (cells[r][c][d][0] != 0) {
            count += 1;
            last = cells[r][c][d][0];
          }
        }
        if (count == 1) {
          cells[r][c][0][0] = last;
          nakedSinglesFound += 1;
        }
      }
    }
    return nakedSinglesFound;
  }

  std::string pairText;
  int pairFirst = 0, pairSecond = 0;

  // A match replaces the pair held so far and a mismatch leaves it, so the last match wins. Two
  // cells reading "27" set 2 and 7.
  void pairTest(const std::string& a, const std::string& b) {
    if (a == b && b.size() == 2) {
      pairText = b;
      pairFirst = b[0] - '0';
      pairSecond = b[1] - '0';
    }
  }
  // Cells that read exactly as the pair are spared; all others in the unit, filled ones included,
  // get both marks. Candidates change only at the next applyPairMarks.
  void mark(const std::vector<std::pair<int, int>>& unit) {
    for (auto [r, c] : unit) {
      if (text[r][c] != pairText) {
        cells[r][c][14][pairFirst] = pairFirst;
        cells[r][c][14][pairSecond] = pairSecond;
      }
    }
  }

  void findNakedPairs() {
    std::vector<std::pair<int, int>> unit;
    for (int r = 1; r <= 9; ++r) {
      unit.clear();
      for (int c = 1; c <= 9; ++c) unit.push_back({r, c});
      // Reset per row, not per cell, so later cells repeat the last pair's marks without effect.
      // Marking inside the loop lets two pairs in a row both count: with "12" twice and then "45"
      // twice, 1 and 2 are marked first, 4 and 5 later.
      pairText = "";
      for (int c = 1; c <= 9; ++c) {
        for (int c2 = c + 1; c2 <= 9; ++c2) pairTest(text[r][c], text[r][c2]);
        if (!pairText.empty()) mark(unit);
      }
    }
    for (int c = 1; c <= 9; ++c) {
      unit.clear();
      for (int r = 1; r <= 9; ++r) unit.push_back({r, c});
      pairText = "";
      for (int r = 1; r <= 9; ++r) {
        for (int r2 = r + 1; r2 <= 9; ++r2) pairTest(text[r][c], text[r2][c]);
        if (!pairText.empty()) mark(unit);
      }
    }
    for (int top = 1; top <= 7; top += 3) {
      for (int left = 1; left <= 7; left += 3) {
        std::string boxTexts[11];
        int boxCellPos[11][11] = {};
        int k = 0;
        unit.clear();
        for (int r = top; r <= top + 2; ++r) {
          for (int c = left; c <= left + 2; ++c) {
            k += 1;
            boxTexts[k] = text[r][c];
            boxCellPos[k][1] = r;
            boxCellPos[k][2] = c;
          }
        }
        pairText = "";
        for (int i = 1; i <= 9; ++i)
          for (int j = i + 1; j <= 9; ++j) pairTest(boxTexts[i], boxTexts[j]);
        for (k = 1; k <= 9; ++k) unit.push_back({boxCellPos[k][1], boxCellPos[k][2]});
        // Unlike rows and columns, a box is marked once, after all comparisons, so just the last
        // pair found in it takes effect.
        if (!pairText.empty()) mark(unit);
      }
    }
  }

  void checkUnit(const std::vector<std::pair<int, int>>& unit) {
    for (auto [r, c] : unit) {
      // std::stoi throws on an empty text, hence the 0. A candidate list such as "27" becomes 27
      // and fails the range test below.
      const int n = text[r][c].empty() ? 0 : std::stoi(text[r][c]);
      for (int d = 1; d <= 9; ++d)
        if (n == d) digitTally[d] += 1;
      if (n < 1 || n > 9) notSolved = 1;
    }
    for (int d = 1; d <= 9; ++d) {
      if (digitTally[d] != 1) notSolved = 1;
      // The tally is shared by all units, so it must be back at zero before the next one.
      digitTally[d] = 0;
    }
  }

  // Judges the texts, not the values. They agree here because the loop arrives only after a pass
  // without naked singles.
  void checkConsistency() {
    notSolved = 0;
    std::vector<std::pair<int, int>> unit;
    for (int r = 1; r <= 9; ++r) {
      unit.clear();
      for (int c = 1; c <= 9; ++c) unit.push_back({r, c});
      checkUnit(unit);
    }
    for (int c = 1; c <= 9; ++c) {
      unit.clear();
      for (int r = 1; r <= 9; ++r) unit.push_back({r, c});
      checkUnit(unit);
    }
    for (int br = 1; br <= 7; br += 3) {
      for (int bc = 1; bc <= 7; bc += 3) {
        unit.clear();
        for (int r = br; r <= br + 2; ++r)
          for (int c = bc; c <= bc + 2; ++c) unit.push_back({r, c});
        checkUnit(unit);
      }
    }
  }

  // The commas keep cell borders visible: "1","23" differs from "12","3". TextRecorder must build
  // the same format.
  std::string allTexts() const {
    std::string all;
    for (int r = 1; r <= 9; ++r)
      for (int c = 1; c <= 9; ++c) all += text[r][c] + ",";
    return all;
  }

  void runPassLoop() {
    for (;;) {
      markCandidates();
      findHiddenSingles();
      applyPairMarks();
      refreshCellTexts();
      passTexts.push_back(allTexts());
      // Such a pass is not counted against passLimit. The loop still ends, since each one fills at
      // least one empty cell and values are never erased.
      if (findNakedSingles() != 0) continue;
      findNakedPairs();
      passCount += 1;
      actualCells = 0;
      for (int r = 1; r <= 9; ++r)
        for (int c = 1; c <= 9; ++c)
          if (cells[r][c][0][0] != 0) actualCells += 1;
      if (actualCells != 81 && passCount < passLimit) continue;
      // Running out of passes with empty cells left counts as not solved; only a full grid is
      // checked.
      notSolved = 1;
      if (actualCells == 81) checkConsistency();
      return;
    }
  }
};

/// Records the texts the screen is given at each pass.
class TextRecorder : public PassDisplay {
 public:
  std::vector<std::string> passTexts;
  void drawPass(Puzzle& puzzle) override {
    std::string all;
    for (int r = 1; r <= 9; ++r)
      for (int c = 1; c <= 9; ++c) all += textString(puzzle.cellText[r][c]) + ",";
    passTexts.push_back(all);
  }
};

void expectSameState(const Puzzle& puzzle, const Literal& literal, const std::string& line) {
  SCOPED_TRACE(line);
  EXPECT_EQ(puzzle.passes.count, literal.passCount);
  EXPECT_EQ(puzzle.passes.actualCells, literal.actualCells);
  EXPECT_EQ(puzzle.passes.hiddenSingleTurn, literal.hiddenSingleTurn);
  EXPECT_EQ(puzzle.passes.nakedSinglesFound, literal.nakedSinglesFound);
  // Differences are summed into one expectation, so a mismatch gives one failure per puzzle state
  // instead of thousands.
  int differing = 0;
  for (int r = 0; r <= 9; ++r) {
    for (int c = 0; c <= 9; ++c) {
      for (int layer = 0; layer <= 14; ++layer) {
        for (int d = 0; d <= 9; ++d) {
          if (layer >= 10 && layer <= 13) continue;  // bounds are the loader's
          differing += layerValue(puzzle.cells, r, c, layer, d) != literal.cells[r][c][layer][d];
        }
      }
      if (r >= 1 && c >= 1) differing += textString(puzzle.cellText[r][c]) != literal.text[r][c];
    }
  }
  EXPECT_EQ(differing, 0);
}

class LiteralReference : public ::testing::TestWithParam<std::tuple<const char*, bool>> {};

TEST_P(LiteralReference, EveryPassAgreesOnEveryLayer) {
  const auto [name, withScreen] = GetParam();
  const std::vector<std::string> lines = readCollection(name);
  // An empty collection would otherwise pass without comparing anything.
  ASSERT_FALSE(lines.empty()) << name;
  for (const std::string& line : lines) {
    Puzzle puzzle = puzzleFromLine(line);
    auto literal = std::make_unique<Literal>();
    literal->load(line);
    TextRecorder recorder;
    // A first run, then a second one with the crusher's bound from the state
    // the first left, as guessing re-enters the loop: marks keep adding up.
    for (int limit : {15, 8}) {
      puzzle.passes.limit = literal->passLimit = limit;
      // Only the count restarts; marks, values and the hidden single turn carry over on both
      // sides.
      puzzle.passes.count = literal->passCount = 0;
      // Without a screen the engine takes its fused path; only the texts of
      // the passes cannot be watched then.
      const PassOutcome outcome = runPassLoop(puzzle, withScreen ? &recorder : nullptr);
      literal->runPassLoop();
      EXPECT_EQ(outcome == PassOutcome::Solved, literal->notSolved == 0);
      expectSameState(puzzle, *literal, line);
      if (withScreen) {
        // Both lists grow across the two runs, so the second comparison covers the first run's
        // passes too.
        EXPECT_EQ(recorder.passTexts, literal->passTexts) << line;
      }
    }
  }
}

// Test names may not contain a dot, so the extension is cut: "top95.txt" with a screen becomes
// "top95WithScreen".
std::string referenceName(const ::testing::TestParamInfo<LiteralReference::ParamType>& info) {
  const std::string name = std::get<0>(info.param);
  return name.substr(0, name.find('.')) + (std::get<1>(info.param) ? "WithScreen" : "NoScreen");
}

INSTANTIATE_TEST_SUITE_P(Collections, LiteralReference,
                         ::testing::Combine(::testing::Values("easy50_oneline.txt", "top95.txt",
                                                              "kyubyong_test.csv"),
                                            ::testing::Bool()),
                         referenceName);

}  // namespace
}  // namespace sudoku
