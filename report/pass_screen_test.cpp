/*
 * Checks the pass screen and the solved lines by reading text and colours back from a test
 * session's screen. Drawn holds a session and a puzzle; a test sets the puzzle's fields and the
 * clock, draws, and compares rows at fixed positions. The solved lines are tested over a drawn
 * pass, since they replace only its lower rows and parts of the old picture stay visible. The last
 * tests drive ScreenPassDisplay, whose painting is deferred until the picture is shown or read.
 */
#include "report/pass_screen.h"

#include <gtest/gtest.h>

#include "report/solved_lines.h"
#include "tests/test_session.h"

namespace sudoku {
namespace {

// First screen column of each grid column, counted from 1; index 0 is unused. Fields are 8 wide,
// the last of a box 10, so column 3 starts at 17 and column 4 at 27. The last field ends at 78.
constexpr int kFieldStart[10] = {0, 1, 9, 17, 27, 35, 43, 53, 61, 69};
// Screen row of each grid row: the progress line and two empty lines come first, and two empty
// lines follow each box, so row 3 is at 6 and row 4 at 9.
constexpr int kGridRow[10] = {0, 4, 5, 6, 9, 10, 11, 14, 15, 16};

struct Drawn {
  testing::TestSession t;
  Puzzle puzzle;
  std::string progress = progressText("2", " 95");

  Drawn() {
    // Gives all cells the plain colour, so that a clue or highlight colour set by a test stands
    // out.
    for (auto& row : puzzle.cellColour) row.fill(7);
  }
  void draw() { drawPassScreen(puzzle, progress, t.session); }
  // Row and column count from 1, as on the screen; only the column needs shifting for substr.
  std::string at(int row, int column, int length) const {
    return std::string(t.screen.rowText(row).substr(column - 1, length));
  }
};

TEST(DrawPassScreen, ProgressLineAndEmptyRows) {
  struct Case {
    const char* reportNumber;
    const char* count;
    // The number shown is one below the report number, while the count is copied as it stands: "
    // 95" brings a blank of its own, so three blanks follow "of" instead of two.
    const char* row1;
  } cases[] = {{"2", " 95", " 1  of   95"}, {"17", "95", " 16  of  95"}};
  for (const Case& c : cases) {
    Drawn d;
    d.progress = progressText(c.reportNumber, c.count);
    d.draw();
    EXPECT_EQ(d.t.screen.trimmedRow(1), c.row1);
    // The empty lines above and between the boxes, and the rows below the grid except the counters
    // row 19. Row 23 stays empty because no outer cell is set.
    for (int row : {2, 3, 7, 8, 12, 13, 17, 18, 20, 21, 22, 23, 24, 25}) {
      EXPECT_EQ(d.t.screen.trimmedRow(row), "") << row;
    }
  }
}

TEST(DrawPassScreen, FieldsStartAtTheirColumnsAndCutLongTexts) {
  Drawn d;
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) d.puzzle.cellText[r][c] = static_cast<CellText>(1u << c);
  }
  d.puzzle.cellText[1][1] = kAllDigits;
  d.puzzle.cellText[1][3] = kAllDigits;
  d.puzzle.cellText[2][2] = 0;  // no candidate left
  d.puzzle.cellText[2][5] = (1u << 2) | (1u << 5) | (1u << 9);
  d.draw();
  // Nine candidates do not fit a field of 8: the 9 is dropped and the next field's 2 follows at
  // once. In the 10 wide third field all nine fit, with one blank before the 4.
  EXPECT_EQ(d.at(4, 1, 9), "123456782");
  EXPECT_EQ(d.at(4, 17, 11), "123456789 4");
  EXPECT_EQ(d.at(5, 9, 8), "        ");
  EXPECT_EQ(d.at(5, 35, 9), "259     6");
  for (int r = 3; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      int width = c % 3 == 0 ? 10 : 8;
      EXPECT_EQ(d.at(kGridRow[r], kFieldStart[c], width),
                std::to_string(c) + std::string(static_cast<size_t>(width - 1), ' '))
          << r << "," << c;
    }
    // The fields end at column 78, so the last two columns stay blank.
    EXPECT_EQ(d.at(kGridRow[r], 79, 2), "  ");
  }
}

TEST(DrawPassScreen, FieldsTakeTheCellColourAndTheCrusherHighlights) {
  struct Case {
    const char* what;
    int outerIndex;
    int extraRow, extraCol, outerRow, outerCol;
    // Columns 12 and 13 are the expected colours of the cell set last and of the outer cell. When
    // both are the same cell the outer colour wins, because it is put in second.
    int colourOfExtra, colourOfOuter;
  } cases[] = {
      {"before the crusher", 0, 0, 0, 4, 4, 7, 7},
      {"extra cell only", 0, 2, 8, 4, 4, 12, 7},
      {"outer cell", 3, 2, 8, 4, 4, 12, 13},
      {"same cell", 3, 4, 4, 4, 4, 13, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawn d;
    d.puzzle.cells[1][1].value = 5;
    d.puzzle.cellText[1][1] = 1u << 5;
    d.puzzle.cellColour[1][1] = 10;     // a clue
    d.puzzle.cellText[1][2] = 1u << 6;  // deduced since the load
    d.puzzle.crusher.outerDigitPos = c.outerIndex;
    // An extraCol of 0 stands for no cell set, as real columns start at 1.
    if (c.extraCol != 0) d.puzzle.crusherOutcome.setCell = CellPlace{c.extraRow, c.extraCol};
    if (c.outerIndex > 0) d.puzzle.crusherOutcome.outerCell = CellPlace{c.outerRow, c.outerCol};
    d.draw();
    const Screen& screen = d.t.screen;
    // The colour comes from cellColour alone: the clue keeps its 10 over the whole field, blanks
    // included, and the deduced cell beside it stays 7.
    for (int column = 1; column <= 8; ++column) EXPECT_EQ(screen.colourAt(4, column), 10);
    for (int column = 9; column <= 16; ++column) EXPECT_EQ(screen.colourAt(4, column), 7);
    if (c.extraCol != 0) {
      for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(screen.colourAt(kGridRow[c.extraRow], kFieldStart[c.extraCol] + i),
                  c.colourOfExtra);
      }
      // The highlight is stored in the puzzle's own colours, not just painted.
      EXPECT_EQ(d.puzzle.cellColour[c.extraRow][c.extraCol], c.colourOfExtra);
    } else {
      for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
          ASSERT_EQ(screen.colourAt(row, column) == 12 || screen.colourAt(row, column) == 13,
                    false);
        }
      }
    }
    EXPECT_EQ(screen.colourAt(kGridRow[c.outerRow], kFieldStart[c.outerCol]), c.colourOfOuter);
    EXPECT_EQ(screen.colourAt(4, 79), 7);  // between fields: untouched
    EXPECT_EQ(screen.colourAt(19, 1), 7);  // counters
    // The pen must be back to plain after the grid, or later text would take the last cell's
    // colour.
    EXPECT_EQ(screen.colour(), 7);
  }
}

TEST(DrawPassScreen, CountersLineAndCrusherBanner) {
  Drawn d;
  d.puzzle.load.knownCells = 21;
  d.draw();
  // Before the first counted pass.
  EXPECT_EQ(d.t.screen.trimmedRow(19),
            "known cells: 21  actual cells: 0  trials: 0  power trials: 0  guess: 0");
  EXPECT_EQ(d.t.screen.trimmedRow(23), "");

  struct Case {
    int64_t start, now;
    // Elapsed time is rounded down to whole seconds: 12399 - 100 = 12299 gives 122. A clock behind
    // the start, as after midnight, gives negative times: -50 becomes -1 and -150 becomes -2, not
    // 0 and -1.
    const char* timer;
  } cases[] = {{100, 12399, " 122"}, {100, 100, " 0"}, {50, 0, "-1"}, {150, 0, "-2"}};
  for (const Case& c : cases) {
    Drawn b;
    b.puzzle.load.knownCells = 17;
    b.puzzle.passes.actualCells = 40;
    b.puzzle.passes.count = 8;
    b.puzzle.crusherOutcome.powerTrials = 1474;
    b.puzzle.guessOutcome.count = 49;
    b.puzzle.crusher.outerDigitPos = 2;
    b.puzzle.crusherOutcome.outerCell = CellPlace{3, 3};
    b.puzzle.startTime = c.start;
    b.t.clock.centiseconds = c.now;
    b.draw();
    EXPECT_EQ(b.t.screen.trimmedRow(19),
              "known cells: 17  actual cells: 40  trials: 8  power trials: 1474  guess: 49");
    EXPECT_EQ(
        b.t.screen.trimmedRow(23),
        std::string("SUDOKU CRUSHER IS ACTIVE; THIS CAN TAKE UP TO 30 MINUTES   timer (s): ") +
            c.timer);
  }
}

TEST(ShowSolvedLines, RowsNineteenToTwentyFour) {
  const std::string banner =
      "SUDOKU CRUSHER IS ACTIVE; THIS CAN TAKE UP TO 30 MINUTES   timer (s):  0";
  const std::string found = "additional cell found: r7c7= 1  and r7c8= 9";
  const std::string guessed = "guessed values: r8c8= 6    r5c3= 4";
  struct Case {
    const char* what;
    bool extra, outer, guesses;
    std::string row21, row23, row24;
  } cases[] = {
      {"deduction alone", false, false, false,
       "SOLVED by   ZORVALDINE QUIBTORP in  .57  s   WITHOUT GAMBLING", "", ""},
      {"guesses only", false, false, true,
       "SOLVED by   ZORVALDINE QUIBTORP in  .57  s     GAMBLING WAS REQUIRED", guessed, ""},
      {"crusher cell only", true, false, false,
       "SOLVED by   ZORVALDINE QUIBTORP in  .57  s   WITHOUT GAMBLING",
       "additional cell found: r7c7= 1", ""},
      {"both, over the banner", true, true, true,
       "SOLVED by   ZORVALDINE QUIBTORP in  .57  s   USING SUDOKU CRUSHER",
       found + std::string(15, ' ') + banner.substr(found.size() + 15), guessed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drawn d;
    d.puzzle.load.knownCells = 21;
    d.puzzle.passes.actualCells = 81;
    d.puzzle.passes.count = 2;
    d.puzzle.cells[7][7].value = 1;
    d.puzzle.cells[7][8].value = 9;
    d.puzzle.cellText[1][1] = 1u << 5;
    if (c.extra) d.puzzle.crusherOutcome.setCell = CellPlace{7, 7};
    if (c.outer) {
      d.puzzle.crusher.outerDigitPos = 63;
      d.puzzle.crusherOutcome.outerCell = CellPlace{7, 8};
    }
    if (c.guesses) {
      d.puzzle.guessOutcome.entered = true;
      d.puzzle.guessOutcome.count = 5;
      d.puzzle.guessOutcome.first = {8, 8, 6};
      d.puzzle.guessOutcome.second = {5, 3, 4};
    }
    d.puzzle.startTime = 1000;
    d.t.clock.centiseconds = 1000;
    d.draw();
    // The clock moves only after the pass is drawn: the banner's timer stays at 0, while the
    // SOLVED line gets 1057 - 1000 = 57 centiseconds, shown as .57.
    d.t.clock.centiseconds = 1057;
    const Classification classification =
        classifySolved(d.puzzle.guessOutcome, d.puzzle.crusherOutcome, false);
    showSolvedLines(d.puzzle, classification, d.t.session, solvedCountersLine(d.puzzle));
    const Screen& screen = d.t.screen;
    EXPECT_EQ(screen.trimmedRow(19),
              "known cells  21  actual cells  81  trials: 2  power trials  0  guess  " +
                  std::to_string(d.puzzle.guessOutcome.count));
    EXPECT_EQ(screen.trimmedRow(20), "");
    EXPECT_EQ(screen.trimmedRow(21), c.row21);
    EXPECT_EQ(screen.trimmedRow(22), "");
    EXPECT_EQ(screen.trimmedRow(23), c.row23);
    EXPECT_EQ(screen.trimmedRow(24), c.row24);
    EXPECT_EQ(screen.trimmedRow(4), "5");  // the grid above stays
  }
}

// Asks for every frame. Reading row 1 within frame needs the deferred painting to have run by
// then.
class CountingSink : public FrameSink {
 public:
  bool wantsFrame(bool) override { return true; }
  void frame(const Screen& screen, bool final) override {
    ++frames;
    finals += final;
    firstRow = screen.trimmedRow(1);
  }
  int frames = 0, finals = 0;
  std::string firstRow;
};

TEST(ScreenPassDisplay, PresentsEachCompletePass) {
  Drawn d;
  CountingSink sink;
  d.t.screen.setSink(&sink);
  ScreenPassDisplay display(d.t.session, progressText("3", " 95"));
  display.drawPass(d.puzzle);
  display.drawPass(d.puzzle);
  EXPECT_EQ(sink.frames, 2);
  // A drawn pass is presented as a passing picture, not as the final one.
  EXPECT_EQ(sink.finals, 0);
  EXPECT_EQ(sink.firstRow, " 2  of   95");
}

}  // namespace
}  // namespace sudoku

namespace sudoku {
namespace {

// A repeated pass keeps the picture drawn last and takes only the counters:
// the screen must equal what a full drawing of the same puzzle gives.
TEST(ScreenPassDisplay, ARepeatedPassShowsWhatAFullDrawingShows) {
  const auto picture = [](bool repeated) {
    Drawn d;
    d.puzzle.cellText[1][1] = 1u << 5;
    d.puzzle.cellText[4][7] = static_cast<CellText>(1u << 2 | 1u << 8);
    d.puzzle.crusherOutcome.setCell = CellPlace{4, 7};
    d.puzzle.load.knownCells = 21;
    d.puzzle.passes.actualCells = 30;
    d.puzzle.passes.count = 5;
    std::vector<std::string> rows;
    {
      // The display lives in a block of its own: its destructor settles the screen while the
      // puzzle it reads from still exists, before the rows are collected.
      ScreenPassDisplay display(d.t.session, progressText("3", " 95"));
      display.drawPass(d.puzzle);
      // Only the count changes between the two passes, as a repeated pass leaves texts and colours
      // alone.
      d.puzzle.passes.count = 6;
      if (repeated) {
        display.drawRepeatedPass(d.puzzle);
      } else {
        display.drawPass(d.puzzle);
      }
    }
    for (int r = 1; r <= Screen::kRows; ++r) {
      rows.push_back(d.t.screen.trimmedRow(r));
      // Adds each cell's colour as a letter, 7 as h and 12 as m, so that the comparison covers
      // colours too.
      for (int c = 1; c <= Screen::kColumns; ++c)
        rows.back() += char('a' + d.t.screen.colourAt(r, c));
    }
    return rows;
  };
  const std::vector<std::string> full = picture(false);
  EXPECT_EQ(picture(true), full);
  // Equality alone would also hold if both pictures still showed 5 passes. Index 18 is screen row
  // 19, the counters.
  EXPECT_NE(full[18].find("trials: 6"), std::string::npos) << full[18];
}

}  // namespace
}  // namespace sudoku
