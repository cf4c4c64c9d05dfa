/*
 * Feeds puzzle texts to the parser through an in-memory work file and compares the rows and the
 * joined text it leaves behind. Most cases go through one helper that builds a new session and
 * puzzle per call, so no case sees another's rows. One puzzle, held both as a single line and as
 * rows, is the expected result for several layouts. The last case reads the work file back
 * instead, to check what the parser wrote there.
 */
#include "board/parse.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/test_session.h"

namespace sudoku {
namespace {

using Rows = std::vector<std::string>;

// Returns all ten entries of parse.rows, not just the nine that are used, so expected values need
// a tenth entry too.
Rows parse(const std::string& workText, std::string* puzzleText = nullptr) {
  testing::TestSession t;
  Puzzle puzzle;
  t.session.workFile.writeTransient(workText);
  parsePuzzleText(puzzle, t.session);
  if (puzzleText) *puzzleText = puzzle.parse.text;
  return Rows(puzzle.parse.rows.begin(), puzzle.parse.rows.end());
}

const std::string kLine =
    "003080000700200000060009010000000003000005960090000054010004500800030000002700000";
const Rows kRows = {"003080000", "700200000", "060009010", "000000003", "000005960",
                    "090000054", "010004500", "800030000", "002700000", ""};

TEST(ParsePuzzleText, OneLinePuzzleWithZerosOrDots) {
  std::string text;
  EXPECT_EQ(parse(kLine + "\r\n", &text), kRows);
  EXPECT_EQ(text, kLine);
  std::string dotted = kLine;
  for (char& ch : dotted) ch = ch == '0' ? '.' : ch;
  EXPECT_EQ(parse(dotted + "\r\n", &text), kRows);
  EXPECT_EQ(text, kLine);
}

TEST(ParsePuzzleText, LongAndShortOneLiners) {
  EXPECT_EQ(parse(kLine + "123456789\r\n"), kRows);  // characters 82..90 are lost
  Rows shortRows = kRows;
  // Eight full rows take 72 characters, which leaves four for the ninth; it is not padded with
  // zeros.
  shortRows[8] = "0027";  // 76 characters: the last row is short
  EXPECT_EQ(parse(kLine.substr(0, 76) + "\r\n"), shortRows);
}

// Lines of digits and dots are taken as they stand; anything else in them is
// read as a field first, with its blanks, quotes, tabs and commas.
TEST(ParsePuzzleText, LinesThatAreNotOnlyDigitsAreReadAsAField) {
  const std::string tabbed = kLine.substr(0, 40) + "\t" + kLine.substr(40);
  Rows cutAtComma(10, "");
  cutAtComma[0] = kLine.substr(0, 40);  // two grid lines, the second cut to the first's width
  // Each part is under the one-line threshold. The second has 41 characters, so its last one is
  // dropped.
  cutAtComma[1] = kLine.substr(40, 40);
  Rows withLetter = kRows;
  withLetter[0][4] = 'x';
  const struct {
    std::string text;
    Rows rows;
  } cases[] = {
      {"  " + kLine + "\r\n", kRows},
      {"\"" + kLine + "\"\r\n", kRows},
      {tabbed + "\r\n", kRows},
      {kLine + "\n", kRows},
      {kLine.substr(0, 40) + "," + kLine.substr(40) + "\r\n", cutAtComma},
      {kLine.substr(0, 4) + "x" + kLine.substr(5) + "\r\n", withLetter},
  };
  for (const auto& c : cases) {
    std::string text;
    EXPECT_EQ(parse(c.text, &text), c.rows) << c.text;
  }
}

TEST(ParsePuzzleText, SeventyCharactersIsAGridOfOneLine) {
  // The threshold itself still counts as a grid line. Blank and bar are dropped, leaving 68 digits
  // in one row that is not cut to nine.
  std::string line(70, '5');
  line[3] = ' ';
  line[4] = '|';
  Rows rows = parse(line + "\r\n");
  EXPECT_EQ(rows[0], std::string(68, '5'));
  for (int r = 1; r < 10; ++r) EXPECT_EQ(rows[r], "") << r;
}

// Four frame lines and nine rows make thirteen, one more than the parser reads. The twelfth is the
// last row, so only the closing frame is left out.
TEST(ParsePuzzleText, FramedGridOfThirteenLines) {
  std::string frame = "+-------+-------+-------+\r\n";
  std::string text;
  const char* rows[9] = {
      "| . . 3 | . 8 . | . . . |", "| 7 . . | 2 . . | . . . |", "| . 6 . | . . 9 | . 1 . |",
      "| . . . | . . . | . . 3 |", "| . . . | . . 5 | 9 6 . |", "| . 9 . | . . . | . 5 4 |",
      "| . 1 . | . . 4 | 5 . . |", "| 8 . . | . 3 . | . . . |", "| . . 2 | 7 . . | . . . |"};
  for (int r = 0; r < 9; ++r) {
    if (r % 3 == 0) text += frame;
    text += std::string(rows[r]) + "\r\n";
  }
  text += frame;
  std::string puzzleText;
  Rows expected = kRows;
  // Frame lines give no row of their own, and dots come back as zeros.
  EXPECT_EQ(parse(text, &puzzleText), expected);
  EXPECT_EQ(puzzleText, kLine);
}

TEST(ParsePuzzleText, NineDottedLinesAndANarrowFirstLine) {
  std::string text;
  for (int r = 0; r < 9; ++r) text += "..3.5...9\n";
  Rows rows = parse(text);
  for (int r = 0; r < 9; ++r) EXPECT_EQ(rows[r], "003050009");
  EXPECT_EQ(rows[9], "");  // the empty position after the last line

  Rows cut = parse("123\r\n456789\r\n");
  EXPECT_EQ(cut[0], "123");
  EXPECT_EQ(cut[1], "456");  // cut to the width of the first line
}

TEST(ParsePuzzleText, EmptyWorkFileGivesNineEmptyRows) {
  testing::TestSession t;
  Puzzle puzzle;
  t.session.workFile.writeTransient("");
  parsePuzzleText(puzzle, t.session);
  EXPECT_EQ(puzzle.parse.text, "");
  FieldReader back = t.session.workFile.open();
  int lines = 0;
  while (!back.atEnd()) {
    // Counting the fields shows that empty rows are still written as lines.
    EXPECT_EQ(back.readField(), "");
    ++lines;
  }
  EXPECT_EQ(lines, 9);
}

}  // namespace
}  // namespace sudoku
