// The screen of a pass and the solved lines written over its lower part.
#pragma once

#include <string>
#include <string_view>

#include "board/puzzle.h"
#include "deduce/pass_loop.h"
#include "report/classification.h"
#include "session/session.h"

namespace sudoku {

/// What the screen of a pass shows, as it stands when the pass draws it.
struct PassView {
  Grid<CellText> cellText{};
  Grid<uint8_t> cellColour{};
  int knownCells = 0;
  int actualCells = 0;
  int passCount = 0;
  int powerTrials = 0;
  int guessCount = 0;
  bool outerCellInUse = false;  ///< the crusher's banner with its timer is shown
  int64_t startTime = 0;
};

/// Puts the crusher's highlight colours into cellColour (kTrialCellColour for
/// the cell set last, kOuterCellColour for the outer cell while it is in use).
void applyPassHighlights(Puzzle& puzzle);

PassView passViewOf(const Puzzle& puzzle);

/// The progress line atop the pass screen, from control lines 5 and 9 as they
/// stand after the advance: "<report number - 1> of  <puzzle count>".
std::string progressText(const std::string& reportNumber, const std::string& puzzleCount);

/// Clears the screen and draws the progress line, the grid in the cell
/// colours, the counters line and, while the crusher has an outer cell, its
/// banner with the timer.
void paintPassScreen(const PassView& view, const std::string& progress, PuzzleSession& session);

/// applyPassHighlights, then paintPassScreen of the puzzle as it stands.
void drawPassScreen(Puzzle& puzzle, const std::string& progress, PuzzleSession& session);

/// The counters line, the SOLVED line and the optional found-cell and guess
/// lines, from the counters row on, over the last pass screen; `countersLine`
/// is appendSolvedCountersLine's text of the puzzle.
void showSolvedLines(const Puzzle& puzzle, const Classification& classification,
                     PuzzleSession& session, std::string_view countersLine);

/// Draws each pass on the session's screen and presents it. The painting is
/// deferred: it happens only when the picture is shown or read, so the
/// passes nobody sees cost their counters, not a drawing. While the passes
/// run, the picture reads the texts and colours from the puzzle itself; they
/// are copied once, at endPasses, as the puzzle may change after it. One
/// display can serve puzzle after puzzle, so that the last picture of a
/// puzzle is painted only when someone looks before the next puzzle's first
/// pass.
class ScreenPassDisplay : public PassDisplay, private DeferredPaint {
 public:
  ScreenPassDisplay(PuzzleSession& session, std::string progress)
      : session_(session), progress_(std::move(progress)) {}
  ~ScreenPassDisplay() override { session_.screen.settle(); }
  /// The progress line of the passes drawn from now on (a picture drawn
  /// before and not painted yet keeps its own).
  void setProgress(std::string progress) {
    nextProgress_ = std::move(progress);
    progressChanged_ = true;
  }
  void drawPass(Puzzle& puzzle) override;
  void drawRepeatedPass(Puzzle& puzzle) override;
  void endPasses(const Puzzle& puzzle) override;
  /// Only while the screen may show a picture that is not final.
  bool showsEveryPass() override { return session_.screen.showsPassingFrames(); }
  void drawLastPass(Puzzle& puzzle, int passCount, int actualCells) override;

 private:
  void paint(Screen& screen) override;
  // The highlights and counters of a pass, all of them at the first pass.
  void takePassCounters(Puzzle& puzzle);

  PuzzleSession& session_;
  std::string progress_;
  std::string nextProgress_;
  bool progressChanged_ = false;
  PassView view_;
  /// The puzzle whose texts and colours the picture shows until endPasses;
  /// null once they are in view_.
  const Puzzle* drawn_ = nullptr;
};

}  // namespace sudoku
