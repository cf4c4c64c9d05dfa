/*
 * Checks the framed grids as plain text. A print function runs through printed, which returns what
 * it appended cut into lines; expectFramed then checks the frame shared by all grids, and the
 * tests compare single rows. Frame lines stand above, between and below the boxes, so grid row r
 * is at index r + (r - 1) / 3: row 9 is lines[11].
 */
#include "report/framed_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sudoku {
namespace {

// Leaves the line ends out of the lines. After the loop start is just past the last CR LF, so it
// equals the size only if the text ends with one.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "text after the last line end";
  return lines;
}

template <typename Print>
std::vector<std::string> printed(Print print) {
  // Appended after what the buffer holds already, which stays.
  std::string out = "kept\r\n";
  print(out);
  EXPECT_EQ(out.substr(0, 6), "kept\r\n");
  return linesOf(out.substr(6));
}

void expectFramed(const std::vector<std::string>& lines) {
  ASSERT_EQ(lines.size(), 13u);
  for (int i : {0, 4, 8, 12}) EXPECT_EQ(lines[i], kGridFrameLine);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.size(), 25u) << line;
    EXPECT_NE(line.back(), ' ') << line;
  }
}

TEST(FramedGrid, GivenGridComesFromThePuzzleLine) {
  std::string line =
      "040009100"
      "000000000"
      "000000000"
      "000000000"
      "000000000"
      "000000000"
      "000000000"
      "000000000"
      "123456789";
  auto lines = printed([&](std::string& out) { printGivenGrid(line, out); });
  expectFramed(lines);
  EXPECT_EQ(lines[1], "| . 4 . | . . 9 | 1 . . |");
  EXPECT_EQ(lines[2], "| . . . | . . . | . . . |");
  EXPECT_EQ(lines[11], "| 1 2 3 | 4 5 6 | 7 8 9 |");

  // A line cut short leaves the cells past its end empty.
  line = "0405";
  lines = printed([&](std::string& out) { printGivenGrid(line, out); });
  expectFramed(lines);
  EXPECT_EQ(lines[1], "| . 4 . | 5 . . | . . . |");
  EXPECT_EQ(lines[11], "| . . . | . . . | . . . |");
}

TEST(FramedGrid, CellGridShowsTheValues) {
  Puzzle puzzle;
  auto empty = printed([&](std::string& out) { printCellGrid(puzzle, out); });
  expectFramed(empty);
  for (int i : {1, 2, 3, 5, 6, 7, 9, 10, 11}) EXPECT_EQ(empty[i], "| . . . | . . . | . . . |");

  for (int r = 1; r <= 9; ++r) {
    // Values rise by one per column and row and wrap after 9: row 1 begins with (1 + 1) % 9 + 1 =
    // 3, and its column 8 gives 9 % 9 + 1 = 1.
    for (int c = 1; c <= 9; ++c) puzzle.cells[r][c].value = static_cast<uint8_t>((r + c) % 9 + 1);
  }
  auto full = printed([&](std::string& out) { printCellGrid(puzzle, out); });
  expectFramed(full);
  EXPECT_EQ(full[1], "| 3 4 5 | 6 7 8 | 9 1 2 |");
  EXPECT_EQ(full[11], "| 2 3 4 | 5 6 7 | 8 9 1 |");
  for (const std::string& line : full) EXPECT_EQ(line.find('.'), std::string::npos);
}

}  // namespace
}  // namespace sudoku
