#include "platform/screen.h"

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

}  // namespace
}  // namespace sudoku
