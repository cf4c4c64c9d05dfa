#include "console/screen.h"

#include <gtest/gtest.h>

namespace sudoku {
namespace {

TEST(Screen, WritesAtTheCursorInTheCurrentColour) {
  Screen screen;
  screen.write("abc");
  screen.moveTo(1, 2);
  screen.setColour(10);
  screen.write("X");
  EXPECT_EQ(screen.trimmedRow(1), "aXc");  // the rest of the row stays
  EXPECT_EQ(screen.colourAt(1, 1), 7);
  EXPECT_EQ(screen.colourAt(1, 2), 10);
  screen.endLine();
  EXPECT_EQ(screen.cursorRow(), 2);
  EXPECT_EQ(screen.cursorColumn(), 1);
  screen.clear();
  EXPECT_EQ(screen.trimmedRow(1), "");
  EXPECT_EQ(screen.cursorRow(), 1);
}

TEST(Screen, TextPastColumnEightyContinuesOnTheNextRow) {
  Screen screen;
  screen.moveTo(3, 79);
  screen.write("abcd");
  EXPECT_EQ(screen.rowText(3).substr(78), "ab");
  EXPECT_EQ(screen.trimmedRow(4), "cd");
  // Exactly 80 characters then a line end moves one row, not two.
  screen.moveTo(5, 1);
  screen.write(std::string(80, 'x'));
  screen.endLine();
  EXPECT_EQ(screen.cursorRow(), 6);
}

TEST(Screen, EndingTheLastRowScrollsUp) {
  Screen screen;
  screen.write("top");
  screen.moveTo(25, 1);
  screen.write("bottom");
  screen.endLine();
  EXPECT_EQ(screen.trimmedRow(24), "bottom");
  EXPECT_EQ(screen.trimmedRow(25), "");
  EXPECT_EQ(screen.trimmedRow(1), "");
  EXPECT_EQ(screen.cursorRow(), 25);
}

}  // namespace
}  // namespace sudoku

namespace sudoku {
namespace {

// A clear leaves every cell blank in the colour of the clear, whatever came
// before it: text, rows scrolled in in another colour, another clear.
TEST(Screen, ClearingLeavesEveryCellBlankInItsColour) {
  auto expectBlank = [](const Screen& screen, int colour) {
    for (int row = 1; row <= Screen::kRows; ++row) {
      ASSERT_EQ(screen.trimmedRow(row), "") << row;
      for (int column = 1; column <= Screen::kColumns; ++column) {
        ASSERT_EQ(screen.colourAt(row, column), colour) << row << "," << column;
      }
    }
  };
  Screen screen;
  expectBlank(screen, Screen::kPlainColour);
  screen.setColour(Screen::kLightRed);
  screen.clear();
  expectBlank(screen, Screen::kLightRed);
  for (int row = 0; row < 3; ++row) screen.endLine();  // no scroll yet: still blank
  screen.setColour(Screen::kPlainColour);
  screen.clear();
  expectBlank(screen, Screen::kPlainColour);
  screen.setColour(Screen::kLightGreen);
  for (int row = 0; row < Screen::kRows + 2; ++row) screen.endLine();  // rows scrolled in green
  screen.setColour(Screen::kPlainColour);
  screen.clear();
  expectBlank(screen, Screen::kPlainColour);
  screen.moveTo(25, 80);
  screen.write("x");
  screen.clear();
  expectBlank(screen, Screen::kPlainColour);
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

class CountingPaint : public DeferredPaint {
 public:
  void paint(Screen& screen) override {
    ++paints;
    screen.clear();
    screen.write(text);
  }
  int paints = 0;
  std::string text = "pass";
};

TEST(Screen, DeferredPaintHappensOnlyWhenTheScreenIsUsed) {
  Screen screen;
  CountingPaint first, second;
  screen.defer(&first);
  screen.defer(&second);  // replaces the first picture unseen
  EXPECT_EQ(screen.trimmedRow(1), "pass");
  EXPECT_EQ(first.paints, 0);
  EXPECT_EQ(second.paints, 1);

  screen.defer(&first);
  screen.moveTo(1, 5);  // writing over the picture paints it first
  screen.write("!");
  EXPECT_EQ(screen.trimmedRow(1), "pass!");
  EXPECT_EQ(first.paints, 1);

  screen.defer(&second);
  screen.clear();  // a cleared picture is never painted
  EXPECT_EQ(screen.trimmedRow(1), "");
  EXPECT_EQ(second.paints, 1);
}

TEST(Screen, WritingOverADeferredPaintIsDoneAfterItInOrder) {
  // The same operations on a screen that paints at once and on one that defers.
  auto overwrite = [](Screen& screen) {
    screen.moveTo(1, 3);
    screen.setColour(Screen::kLightRed);
    screen.write("XY");
    screen.endLine();
    screen.write(std::string(85, 'w'));  // on past the row's end
    screen.writeLine("line");
    screen.writeLine(std::string(81, 'z'));
    for (int row = 0; row < Screen::kRows; ++row) screen.writeLine("scrolled");
    const std::string lines[] = {"first", "", std::string(90, 'y'), "last"};
    screen.writeLines(lines);
    screen.writeLines({});
    screen.write("end");
  };
  CountingPaint direct, deferred;
  Screen eager, lazy;
  direct.paint(eager);
  overwrite(eager);
  lazy.defer(&deferred);
  overwrite(lazy);
  EXPECT_EQ(deferred.paints, 0);
  EXPECT_EQ(lazy.cursorRow(), eager.cursorRow());
  EXPECT_EQ(deferred.paints, 1);
  EXPECT_EQ(lazy.cursorColumn(), eager.cursorColumn());
  EXPECT_EQ(lazy.colour(), eager.colour());
  for (int row = 1; row <= Screen::kRows; ++row) {
    ASSERT_EQ(lazy.rowText(row), eager.rowText(row)) << row;
    for (int column = 1; column <= Screen::kColumns; ++column) {
      ASSERT_EQ(lazy.colourAt(row, column), eager.colourAt(row, column)) << row << "," << column;
    }
  }

  // A new picture drops the old one and what was written over it, but keeps
  // the colour they left for its clearing.
  CountingPaint unseen;
  lazy.defer(&unseen);
  lazy.setColour(Screen::kLightGreen);
  lazy.write("gone");
  lazy.defer(&deferred);
  EXPECT_EQ(lazy.trimmedRow(1), "pass");
  EXPECT_EQ(unseen.paints, 0);
  EXPECT_EQ(lazy.colourAt(2, 1), Screen::kLightGreen);
  lazy.defer(&unseen);
  lazy.write("gone");
  lazy.clear();
  EXPECT_EQ(lazy.trimmedRow(1), "");
  EXPECT_EQ(lazy.colour(), Screen::kPlainColour);
  EXPECT_EQ(unseen.paints, 0);
}

}  // namespace
}  // namespace sudoku
