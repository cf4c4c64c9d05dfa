// The screen of a pass and the solved lines written over its lower part.
#pragma once

#include "board/puzzle.h"
#include "board/session.h"
#include "deduce/pass_loop.h"

namespace sudoku {

/// Clears the screen and draws the progress line, the grid in the cell
/// colours, the counters line and, while the crusher has an outer cell, its
/// banner with the timer.
void drawPassScreen(Puzzle& puzzle, Session& session);

/// The counters line, the SOLVED line and the optional found-cell and guess
/// lines, from row 19 on, over the last pass screen.
void showSolvedLines(Puzzle& puzzle, Session& session);

/// Draws each pass on the session's screen and presents it.
class ScreenPassDisplay : public PassDisplay {
 public:
  explicit ScreenPassDisplay(Session& session) : session_(session) {}
  void drawPass(Puzzle& puzzle) override;

 private:
  Session& session_;
};

}  // namespace sudoku
