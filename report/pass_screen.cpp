#include "report/pass_screen.h"

#include <string_view>

#include "report/solved_lines.h"
#include "report/solved_result.h"
#include "text/number_text.h"

namespace sudoku {

namespace {

// Rows of the pass screen below the grid: the counters, the SOLVED line (with
// the found-cell and guess lines after it) and the crusher banner.
constexpr int kCountersRow = 19;
constexpr int kSolvedRow = 21;
constexpr int kCrusherBannerRow = 23;

// Seconds rounded down, also for a negative time across midnight.
int64_t wholeSeconds(int64_t centiseconds) {
  int64_t seconds = centiseconds / 100;
  if (centiseconds % 100 < 0) --seconds;
  return seconds;
}

}  // namespace

void applyPassHighlights(Puzzle& puzzle) {
  const CrusherOutcome& crusher = puzzle.crusherOutcome;
  if (const auto set = crusher.setCell) puzzle.cellColour[set->row][set->column] = kTrialCellColour;
  if (const auto outer = crusher.outerCell) {
    puzzle.cellColour[outer->row][outer->column] = kOuterCellColour;
  }
}

namespace {

void takeCounters(const Puzzle& puzzle, PassView& view) {
  view.knownCells = puzzle.load.knownCells;
  view.actualCells = puzzle.passes.actualCells;
  view.passCount = puzzle.passes.count;
  view.powerTrials = puzzle.crusherOutcome.powerTrials;
  view.guessCount = puzzle.guessOutcome.count;
  view.outerCellInUse = puzzle.crusherOutcome.outerCell.has_value();
  view.startTime = puzzle.startTime;
}

}  // namespace

PassView passViewOf(const Puzzle& puzzle) {
  PassView view;
  view.cellText = puzzle.cellText;
  view.cellColour = puzzle.cellColour;
  takeCounters(puzzle, view);
  return view;
}

std::string progressText(const std::string& reportNumber, const std::string& puzzleCount) {
  return numberFormat(numberValue(reportNumber) - 1) + " of  " + puzzleCount;
}

void drawPassScreen(Puzzle& puzzle, const std::string& progress, PuzzleSession& session) {
  applyPassHighlights(puzzle);
  paintPassScreen(passViewOf(puzzle), progress, session);
}

void paintPassScreen(const PassView& view, const std::string& progress, PuzzleSession& session) {
  Screen& screen = session.screen;
  screen.clear();
  screen.write(progress);
  screen.endLine();
  screen.endLine();
  screen.endLine();

  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 9; ++c) {
      // The box's last column is two wider, to set the boxes apart.
      const size_t width = c % 3 == 0 ? 10 : 8;
      char field[10];
      size_t length = 0;
      for (unsigned bits = view.cellText[r][c], digit = 1; digit <= 9 && length < width; ++digit) {
        if (bits & (1u << digit)) field[length++] = static_cast<char>('0' + digit);
      }
      while (length < width) field[length++] = ' ';
      screen.setColour(view.cellColour[r][c]);
      screen.write(std::string_view(field, width));
    }
    screen.endLine();
    if (r % 3 == 0) {
      screen.endLine();
      screen.endLine();
    }
  }
  screen.setColour(Screen::kPlainColour);

  // "trials" on the screen and in the report count the passes; "power
  // trials" are the crusher's.
  screen.moveTo(kCountersRow, 1);
  screen.write(
      "known cells:" + countFormat(view.knownCells) +
      " actual cells:" + countFormat(view.actualCells) + " trials:" + countFormat(view.passCount) +
      " power trials:" + countFormat(view.powerTrials) + " guess:" + countFormat(view.guessCount));
  screen.endLine();

  screen.moveTo(kCrusherBannerRow, 1);
  if (view.outerCellInUse) {
    screen.write("SUDOKU CRUSHER IS ACTIVE; THIS CAN TAKE UP TO 30 MINUTES");
    screen.write("   timer (s): ");
    int64_t elapsed = session.clock.centisecondsSinceMidnight() - view.startTime;
    screen.write(countFormat(wholeSeconds(elapsed)));
    screen.endLine();
  }
}

void showSolvedLines(const Puzzle& puzzle, const Classification& classification,
                     PuzzleSession& session, std::string_view countersLine) {
  Screen& screen = session.screen;
  screen.moveTo(kCountersRow, 1);
  screen.writeLine(countersLine);

  screen.moveTo(kSolvedRow, 1);
  std::string line;
  line.reserve(64);  // without growing
  appendSolvedLine(line, classification.statusText, elapsedCentiseconds(puzzle, session.clock), 3);
  screen.writeLine(line);
  screen.endLine();
  if (puzzle.crusherOutcome.setCell) {
    // The blanks wipe part of the crusher banner left on this row.
    screen.writeLine(additionalCellLine(puzzle) + "               ");
  }
  if (puzzle.guessOutcome.count > 0) screen.writeLine(guessLine(puzzle.guessOutcome));
}

void ScreenPassDisplay::drawPass(Puzzle& puzzle) {
  if (progressChanged_) {
    progress_.swap(nextProgress_);
    progressChanged_ = false;
  }
  takePassCounters(puzzle);
  session_.screen.defer(this);
  session_.screen.present();
}

void ScreenPassDisplay::drawRepeatedPass(Puzzle& puzzle) {
  // The texts and the highlights are those of the picture kept.
  takePassCounters(puzzle);
  session_.screen.defer(this);
  session_.screen.present();
}

void ScreenPassDisplay::drawLastPass(Puzzle& puzzle, int passCount, int actualCells) {
  takePassCounters(puzzle);
  view_.passCount = passCount;
  view_.actualCells = actualCells;
  session_.screen.defer(this);
  session_.screen.present();
}

void ScreenPassDisplay::takePassCounters(Puzzle& puzzle) {
  // Within the passes only the texts, the count of passes and of filled
  // cells change: the highlights and the other counters of the first pass
  // still stand.
  if (drawn_ == &puzzle) {
    view_.actualCells = puzzle.passes.actualCells;
    view_.passCount = puzzle.passes.count;
    return;
  }
  applyPassHighlights(puzzle);
  drawn_ = &puzzle;
  takeCounters(puzzle, view_);
}

void ScreenPassDisplay::endPasses(const Puzzle& puzzle) {
  if (drawn_ != &puzzle) return;
  view_.cellText = puzzle.cellText;
  view_.cellColour = puzzle.cellColour;
  drawn_ = nullptr;
}

void ScreenPassDisplay::paint(Screen&) {
  if (drawn_ != nullptr) {
    view_.cellText = drawn_->cellText;
    view_.cellColour = drawn_->cellColour;
  }
  paintPassScreen(view_, progress_, session_);
}

}  // namespace sudoku
