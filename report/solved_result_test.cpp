/*
 * Checks what a solved puzzle leaves on the screen, in the result file and in its report. No
 * puzzle is solved here: fillSolved puts a finished grid into the puzzle, a case sets the outcomes
 * of guessing and crusher by hand, and Solved::run classifies and writes it as the batch would.
 * The files are then read back from a scratch folder and compared, mostly byte for byte. Later
 * tests cover one writer used for several puzzles, the number format, the cell notes and the
 * elapsed time.
 */
#include "report/solved_result.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "report/solved_lines.h"
#include "tests/test_data.h"
#include "tests/test_session.h"
#include "text/number_text.h"

namespace sudoku {
namespace {

// Has 21 clues, the "known cells  21" of the expected reports.
const std::string kPuzzle =
    "003080000700200000060009010000000003000005960090000054010004500800030000002700000";
const std::string kSolution =
    "143587296789216345265349817574698123321475968698123754917864532856932471432751689";

// Every element gets a line end, the last one too, so an empty string stands for an empty line.
std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string goldenFile(const std::string& relative) {
  return testing::readDataFile("golden/" + relative);
}

// A puzzle as the pass loop leaves it when solved by singles alone.
void fillSolved(Puzzle& puzzle, const std::string& given, const std::string& solution) {
  puzzle.parse.text = given;
  puzzle.load.puzzleLine = given;
  // The parsed rows count from 0, while the cells below count from 1.
  for (size_t r = 0; r < 9; ++r) puzzle.parse.rows[r] = given.substr(9 * r, 9);
  // Reset first, because the loop adds to it and a test may fill the same puzzle a second time
  // with other clues.
  puzzle.load.knownCells = 0;
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      // Row 2, column 1 is character 9 * 1 + 0 = 9 of the solution, the first of its second row.
      puzzle.cells[r][c].value = static_cast<uint8_t>(solution[9 * (r - 1) + c - 1] - '0');
      puzzle.load.knownCells += given[9 * (r - 1) + c - 1] != '0';
    }
  }
  // These values are printed: 81 and 1 appear in the counters line, and the version text is a line
  // of its own in the report.
  puzzle.passes.actualCells = 81;
  puzzle.passes.count = 1;
  puzzle.passes.limit = 15;
  puzzle.versionText = "version 07-01-2008";
  // The same name whatever the output name is; a test that needs another one sets it after this
  // call.
  puzzle.reportName = "run1.txt";
}

// One session with a scratch folder, a solved puzzle and a writer. A test changes the puzzle or
// the clock first and then calls run(), which derives the classification from the puzzle as it
// stands at that moment. The session is declared before the writer, which refers to its folder.
struct Solved {
  testing::TestSession t;
  Puzzle puzzle;
  RecordWriter records{t.session.folder};

  Solved(const std::string& output = "run") {
    records.setOutputName(output);
    fillSolved(puzzle, kPuzzle, kSolution);
  }
  void run() {
    // A puzzle counts as built-in when it has a known solution; the solution's content plays no
    // part in the classification.
    const Classification classification = classifySolved(puzzle.guessOutcome, puzzle.crusherOutcome,
                                                         !puzzle.load.knownSolution.empty());
    writeSolvedResult(puzzle, classification, t.session, records);
  }
  // Asks the writer for the file name, so it follows the output name set last.
  std::string results() const { return t.scratch.read(records.resultFile()); }
};

TEST(WriteSolvedResult, SimplePuzzleReportByteForByte) {
  Solved s;
  // A file that is already there shows that the record is appended and the earlier content kept.
  s.t.scratch.write("solrun.txt", "header\r\n");
  // From 3000 to 4250 are 1250 centiseconds, the 12.5 s of the expected line.
  s.puzzle.startTime = 3000;
  s.t.clock.centiseconds = 4250;
  s.t.clock.date = "03-14-2024";
  s.t.clock.time = "09:26:53";
  s.run();

  EXPECT_EQ(s.results(), "header\r\n" + kPuzzle + " s\r\n" + kSolution + "\r\n");
  EXPECT_EQ(s.records.lastClassCode(), " s");
  // The whole report is compared, blanks at line ends included. The first grid shows the clues
  // with points for empty cells, the second the solution. The solved line has four blanks after
  // "by", where the screen has three.
  EXPECT_EQ(s.t.scratch.read("run1.txt"),
            crlf({"HELLO",
                  kPuzzle,
                  kSolution,
                  "",
                  "+-------+-------+-------+",
                  "| . . 3 | . 8 . | . . . |",
                  "| 7 . . | 2 . . | . . . |",
                  "| . 6 . | . . 9 | . 1 . |",
                  "+-------+-------+-------+",
                  "| . . . | . . . | . . 3 |",
                  "| . . . | . . 5 | 9 6 . |",
                  "| . 9 . | . . . | . 5 4 |",
                  "+-------+-------+-------+",
                  "| . 1 . | . . 4 | 5 . . |",
                  "| 8 . . | . 3 . | . . . |",
                  "| . . 2 | 7 . . | . . . |",
                  "+-------+-------+-------+",
                  "",
                  "",
                  "SOLVED by    ZORVALDINE QUIBTORP in  12.5  s   WITHOUT GAMBLING",
                  "",
                  "",
                  "+-------+-------+-------+",
                  "| 1 4 3 | 5 8 7 | 2 9 6 |",
                  "| 7 8 9 | 2 1 6 | 3 4 5 |",
                  "| 2 6 5 | 3 4 9 | 8 1 7 |",
                  "+-------+-------+-------+",
                  "| 5 7 4 | 6 9 8 | 1 2 3 |",
                  "| 3 2 1 | 4 7 5 | 9 6 8 |",
                  "| 6 9 8 | 1 2 3 | 7 5 4 |",
                  "+-------+-------+-------+",
                  "| 9 1 7 | 8 6 4 | 5 3 2 |",
                  "| 8 5 6 | 9 3 2 | 4 7 1 |",
                  "| 4 3 2 | 7 5 1 | 6 8 9 |",
                  "+-------+-------+-------+",
                  "",
                  "known cells  21  actual cells  81  trials: 1  power trials  0  guess  0 ",
                  "",
                  "",
                  "date: 03-14-2024   time: 09:26:53",
                  "",
                  "version 07-01-2008",
                  "",
                  "lay out for paint grid",
                  "-            3        8                       ",
                  "-  7             2                            ",
                  "-       6                  9        1        ",
                  "-                                          3   ",
                  "-                           5   9   6        ",
                  "-       9                            5   4   ",
                  "-       1                  4   5             ",
                  "-  8                  3                       ",
                  "-            2   7                            "}));
}

// Reports of the golden batches, reached by setting the search stages'
// results by hand; the expected files carry 0 seconds and the default date.
TEST(WriteSolvedResult, MatchesTheGoldenReports) {
  // expectedFile is the golden file to compare with, and reportName the file this run writes. They
  // differ for the third case: that report comes from the second puzzle of its batch, but
  // fillSolved names every puzzle "run1.txt", so the same text lands in "krun1.txt".
  struct Case {
    const char* expectedFile;
    const char* resultRecord;
    std::string given, solution;
    std::string reportName;
    std::function<void(Puzzle&)> setUp;
  } cases[] = {
      {"builtins/expected/srun1.txt", " k+", kPuzzle, kSolution, "srun1.txt",
       [](Puzzle& p) { p.load.knownSolution = kSolution; }},
      {"top95_zeros/expected/run1.txt", " d",
       "400000805030000000000700000020000060000080400000010000000603070500200000104000000",
       "417369825632158947958724316825437169791586432346912758289643571573291684164875293",
       "run1.txt",
       [](Puzzle& p) {
         p.passes.count = 3;
         p.crusherOutcome.powerTrials = 36;
         p.guessOutcome.entered = true;
         p.guessOutcome.count = 2;
         // Row, column and value: a 6 in row 8, column 7, as in the solution above.
         p.guessOutcome.first = {8, 7, 6};
         p.guessOutcome.second = {3, 6, 4};
         // A cell set by the crusher, together with guessing, makes the class d; without an outer
         // cell the report name gets no prefix.
         p.crusherOutcome.setCell = CellPlace{1, 4};
       }},
      {"plb_sudoku/expected/krun2.txt", " k",
       "000000012000000003002300400001800005060070800000009000008500000900040500470006000",
       "839465712146782953752391486391824675564173829287659341628537194913248567475916238",
       "krun1.txt",
       [](Puzzle& p) {
         p.passes.count = 2;
         p.crusherOutcome.powerTrials = 1474;
         p.guessOutcome.entered = true;
         p.guessOutcome.count = 5;
         p.guessOutcome.first = {6, 3, 7};
         p.guessOutcome.second = {4, 5, 2};
         p.crusherOutcome.setCell = CellPlace{7, 7};
         p.crusher.outerDigitPos = 63;
         // The outer cell is what makes the class k and brings the prefix: classifySolved is given
         // crusherOutcome, not the crusher's own outerDigitPos.
         p.crusherOutcome.outerCell = CellPlace{7, 8};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expectedFile);
    std::string expected = goldenFile(c.expectedFile);
    // Ends the test at once, as a comparison with an empty expected text would say nothing about
    // the report.
    ASSERT_FALSE(expected.empty());
    // A new folder for each case, because the result file is compared whole and must hold this one
    // record only.
    Solved s;
    fillSolved(s.puzzle, c.given, c.solution);
    c.setUp(s.puzzle);
    s.run();
    EXPECT_EQ(s.t.scratch.read(c.reportName), expected);
    EXPECT_EQ(s.results(), c.given + c.resultRecord + "\r\n" + c.solution + "\r\n");
  }
}

// Each later rule that holds replaces the earlier text or code; the screen
// keeps the status text from before the built-in puzzle's override.
TEST(WriteSolvedResult, StatusTextAndClassCode) {
  // Each case adds to a puzzle solved by deduction. Guessing switched on gives class g, even
  // before the first guess; a crusher cell raises that to d, an outer cell to k, and a known
  // solution to k+ whatever else is set.
  struct Case {
    const char* what;
    std::function<void(Puzzle&)> setUp;
    const char* screenStatus;
    const char* reportStatus;
    const char* classCode;
  } cases[] = {
      {"deduction alone", [](Puzzle&) {}, "   WITHOUT GAMBLING", "   WITHOUT GAMBLING", " s"},
      {"guessing on, solved before a guess", [](Puzzle& p) { p.guessOutcome.entered = true; },
       "   GAMBLING WAS REQUIRED", "   GAMBLING WAS REQUIRED", " g"},
      {"guesses",
       [](Puzzle& p) {
         p.guessOutcome.entered = true;
         // With at least one guess made the text has five blanks before it instead of three; the
         // class stays g.
         p.guessOutcome.count = 3;
       },
       "     GAMBLING WAS REQUIRED", "     GAMBLING WAS REQUIRED", " g"},
      {"crusher cell without outer cell",
       [](Puzzle& p) {
         p.guessOutcome.entered = true;
         p.guessOutcome.count = 49;
         p.crusherOutcome.setCell = CellPlace{2, 5};
       },
       "     GAMBLING WAS REQUIRED", "     GAMBLING WAS REQUIRED", " d"},
      {"crusher cell, no guess yet",
       [](Puzzle& p) {
         // Without guessing switched on, the crusher's cell alone changes neither the text nor the
         // class.
         p.crusherOutcome.setCell = CellPlace{2, 5};
       },
       "   WITHOUT GAMBLING", "   WITHOUT GAMBLING", " s"},
      {"outer cell",
       [](Puzzle& p) {
         p.guessOutcome.entered = true;
         p.guessOutcome.count = 2;
         p.crusherOutcome.setCell = CellPlace{2, 5};
         p.crusher.outerDigitPos = 4;
         p.crusherOutcome.outerCell = CellPlace{1, 4};
       },
       "   USING SUDOKU CRUSHER", "   USING SUDOKU CRUSHER", " k"},
      {"built-in by deduction", [](Puzzle& p) { p.load.knownSolution = kSolution; },
       "   WITHOUT GAMBLING", "   SUPER CRUSH REQUIRED", " k+"},
      {"built-in with guesses",
       [](Puzzle& p) {
         // Screen and report differ here: the screen keeps the gambling text, while the report has
         // the text of a built-in puzzle.
         p.load.knownSolution = kSolution;
         p.guessOutcome.entered = true;
         p.guessOutcome.count = 1;
       },
       "     GAMBLING WAS REQUIRED", "   SUPER CRUSH REQUIRED", " k+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The output "not" sends every report to "noprint.txt", so one name serves all cases whatever
    // prefix their class would bring.
    Solved s("not");
    c.setUp(s.puzzle);
    s.run();
    EXPECT_EQ(s.records.lastClassCode(), c.classCode);
    EXPECT_EQ(s.results(), kPuzzle + c.classCode + "\r\n" + kSolution + "\r\n");
    // Three blanks after "by" on the screen, four in the report line searched for below.
    EXPECT_EQ(s.t.screen.trimmedRow(21),
              std::string("SOLVED by   ZORVALDINE QUIBTORP in  0  s") + c.screenStatus);
    std::string report = s.t.scratch.read("noprint.txt");
    // The line ends on both sides make this match a whole line, so a status text with anything
    // after it fails.
    std::string solvedLine =
        std::string("\r\nSOLVED by    ZORVALDINE QUIBTORP in  0  s") + c.reportStatus + "\r\n";
    EXPECT_NE(report.find(solvedLine), std::string::npos) << report;
  }
}

TEST(WriteSolvedResult, ReportNames) {
  struct Case {
    const char* output;
    int outerIndex;
    bool builtIn;
    const char* name;
  } cases[] = {
      {"run", 0, false, "run1.txt"},   {"run", 5, false, "krun1.txt"},
      {"run", 0, true, "srun1.txt"},   {"run", 5, true, "skrun1.txt"},
      {"not", 5, true, "noprint.txt"}, {"not", 0, false, "noprint.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Solved s(c.output);
    // fillSolved always names the report "run1.txt"; the name has to begin with the case's output
    // name, as it would in a batch.
    s.puzzle.reportName = std::string(c.output) + "1.txt";
    s.puzzle.crusher.outerDigitPos = c.outerIndex;
    // The prefix k follows from the outer cell. With a known solution as well, s goes before it:
    // "skrun1.txt".
    if (c.outerIndex > 0) s.puzzle.crusherOutcome.outerCell = CellPlace{1, 1};
    if (c.builtIn) s.puzzle.load.knownSolution = kSolution;
    s.run();
    auto files = s.t.scratch.files();
    // Checked before files[c.name] is used, since the index operator would add a missing name and
    // so change the count compared below.
    ASSERT_TRUE(files.count(c.name));
    EXPECT_EQ(files[c.name].substr(0, 7), "HELLO\r\n");
    EXPECT_EQ(files.size(), 2u);  // the report and the result file, nothing else
  }
}

TEST(WriteSolvedResult, PaintRowsTakeNineCharactersOfTheParsedRows) {
  // Only the parsed rows are changed; the puzzle text and the cells stay those of kPuzzle. The
  // paint layout must therefore come from the rows.
  Solved s;
  s.puzzle.parse.rows[0] = "530070000";
  s.puzzle.parse.rows[1] = "53";          // missing characters count as 0
  // The nine characters taken are 5, point, 3, x, blank, 0, blank, 7, blank. So clues stand in
  // columns 1, 3 and 8, and the 9 in tenth place is dropped.
  s.puzzle.parse.rows[2] = "5.3x 0 7 9";  // non-digits count as 0
  s.puzzle.parse.rows[3] = "1234567891";  // the tenth character is not shown
  s.puzzle.parse.rows[4] = "";
  s.run();
  std::string report = s.t.scratch.read("run1.txt");
  // An empty cell takes five characters in the layout, a clue four: its digit and three blanks.
  std::string five(5, ' ');
  // The expected start of the layout, its heading and the five rows changed above. The last of
  // them is empty: nine times five blanks after the "-  " that starts each row.
  std::string tail = crlf(
      {"lay out for paint grid", "-  5   3   " + five + five + "7   " + five + five + five + five,
       "-  5   3   " + five + five + five + five + five + five + five,
       "-  5   " + five + "3   " + five + five + five + five + "7   " + five,
       "-  1   2   3   4   5   6   7   8   9   ", "-  " + std::string(45, ' ')});
  size_t at = report.find("lay out for paint grid");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(report.substr(at, tail.size()), tail);
  // Skips the line end after the heading, so that the length is that of the first row alone.
  size_t rowStart = report.find("\r\n", at) + 2;
  // 3 characters at the start, 3 clues of 4 and 6 empty cells of 5: 3 + 12 + 30 = 45.
  EXPECT_EQ(report.find("\r\n", rowStart) - rowStart, 45u);  // clues 5, 3, 7 in columns 1, 2, 5
}

// One writer serves puzzle after puzzle: each report and record is what a
// fresh writer makes of it, whatever was written before, also after the
// output name changed between them.
TEST(WriteSolvedResult, OneWriterForPuzzleAfterPuzzle) {
  // Guessing and a crusher cell without an outer cell, which makes class d; the plain steps are
  // class s.
  auto guessed = [](Puzzle& p) {
    p.guessOutcome.entered = true;
    p.guessOutcome.count = 2;
    p.guessOutcome.first = {8, 7, 6};
    p.guessOutcome.second = {3, 6, 4};
    p.crusherOutcome.setCell = CellPlace{1, 4};
  };
  auto plain = [](Puzzle&) {};
  struct Step {
    const char* output;
    // The order puts a plain puzzle after a guessed one and the reverse, and changes the output
    // name in between. Text left in a buffer of the writer, or a result file still open under the
    // old name, would show up.
    std::function<void(Puzzle&)> setUp;
  } steps[] = {{"run", guessed}, {"run", plain}, {"two", plain}, {"two", guessed}};
  Solved shared;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.output);
    // The standard of comparison: a new session and writer that have seen no other puzzle.
    Solved fresh(step.output);
    step.setUp(fresh.puzzle);
    fresh.run();
    shared.records.setOutputName(step.output);
    // Guess counts and crusher cells of the step before must go; fillSolved does not reset them.
    shared.puzzle = Puzzle();
    fillSolved(shared.puzzle, kPuzzle, kSolution);
    step.setUp(shared.puzzle);
    shared.run();
    // Both puzzles are named "run1.txt" in every step, so this also shows that a report replaces
    // the one before it, while records add up.
    EXPECT_EQ(shared.t.scratch.read("run1.txt"), fresh.t.scratch.read("run1.txt"));
    EXPECT_EQ(shared.records.resultFile(), fresh.records.resultFile());
    EXPECT_EQ(shared.records.lastRecordLine(), kPuzzle + fresh.records.lastClassCode());
  }
  const std::string simple = kPuzzle + " s\r\n" + kSolution + "\r\n";
  const std::string guess = kPuzzle + " d\r\n" + kSolution + "\r\n";
  // The first two steps wrote to this file, guessed before plain; the last two wrote to the other
  // in reverse order.
  EXPECT_EQ(shared.t.scratch.read("solrun.txt"), guess + simple);
  EXPECT_EQ(shared.t.scratch.read("soltwo.txt"), simple + guess);
}

TEST(SolvedLines, CountsInTheNumberFormat) {
  // 9999999 and 10000000, with their negatives, lie on either side of the limit where
  // appendCountFormat changes its way of writing; both ways must give the same text.
  for (int64_t value : {0, 7, -3, 21, 9999999, -9999999, 10000000, -10000000, 123456789}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(countFormat(value), numberFormat(static_cast<double>(value)));
    // Text already in the buffer must stay in front of the number.
    std::string text = "kept";
    appendCountFormat(text, value);
    EXPECT_EQ(text, "kept" + numberFormat(static_cast<double>(value)));
  }
}

TEST(SolvedLines, OuterCellNoteAndAdditionalCell) {
  Puzzle p;
  // Without an outer cell the note is empty, so it can be appended unconditionally.
  EXPECT_EQ(outerCellNote(p), "");
  p.crusherOutcome.outerCell = CellPlace{3, 5};
  p.cells[3][5].value = 7;
  EXPECT_EQ(outerCellNote(p), " and r3c5= 7");
  p.crusherOutcome.setCell = CellPlace{9, 1};
  p.cells[9][1].value = 4;
  // Two blanks before "and": one ends the number 4, the other starts the note.
  EXPECT_EQ(additionalCellLine(p), "additional cell found: r9c1= 4  and r3c5= 7");
}

TEST(ElapsedCentiseconds, IsThePlainDifferenceOfClockReadings) {
  FixedClock clock;
  Puzzle p;
  p.startTime = 8639900;
  clock.centiseconds = 8639957;
  EXPECT_EQ(elapsedCentiseconds(p, clock), 57);
  clock.centiseconds = 100;  // past midnight
  // No day is added after midnight, so the result is negative: 100 - 8639900 = -8639800.
  EXPECT_EQ(elapsedCentiseconds(p, clock), 100 - 8639900);
}

}  // namespace
}  // namespace sudoku
