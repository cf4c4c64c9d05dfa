#include "batch/puzzle_solve.h"

#include "board/known_puzzles.h"
#include "board/loader.h"
#include "board/parse.h"
#include "deduce/pass_loop.h"
#include "platform/stop_signals.h"
#include "report/pass_screen.h"
#include "report/solved_result.h"
#include "search/crusher.h"
#include "search/guessing.h"

namespace sudoku {

void startPuzzle(Puzzle& puzzle, Clock& clock) {
  // The fresh value, made once for the run (the built-in table filled in):
  // assigning it keeps the storage of the puzzle's texts for the next cycle.
  static const Puzzle fresh = [] {
    Puzzle value;
    fillKnownPuzzles(value);
    value.versionText = std::string("version ") + kVersionDate;
    value.guess.limit = kGuessLimit;
    value.passes.limit = kPassLimit;
    return value;
  }();
  puzzle = fresh;
  puzzle.startTime = clock.centisecondsSinceMidnight();
}

void solveCollectionLine(Puzzle& puzzle, PuzzleSession& session, RecordWriter& records,
                         PassDisplay& display, const std::function<void()>& recorded) {
  session.random.restart(puzzleSeed(puzzle.collectionLine));
  lookUpKnownPuzzle(puzzle, puzzle.collectionLine);
  session.workFile.replaceTransient().assign(puzzle.collectionLine).append("\r\n");

  // The work file's version that stays changes at every load; it goes to
  // disk once, with the puzzle's other files.
  while (true) {
    clearTables(puzzle, session);
    bool firstLoad = !puzzle.guessOutcome.entered;
    if (firstLoad) {
      puzzle.startTime = session.clock.centisecondsSinceMidnight();
      parsePuzzleText(puzzle, session);
    }
    if (loadPuzzle(puzzle, session, firstLoad) == LoadOutcome::Rejected) {
      stop_signals::StopsDeferred stops;
      session.workFile.flush();
      records.writeRejected(puzzle);
      if (recorded) recorded();
      return;
    }

    // Pass loop and guesses on this load, until it is solved or the crusher
    // stage takes over.
    CrusherVerdict crusher;
    while (true) {
      // Once the snapshot is taken and holds two pairs, a stall sets up the
      // next guess, which puts the snapshot over every cell.
      const StalledCells stalled = puzzle.guess.snapshotTaken && puzzle.guess.pairCellCount >= 2
                                       ? StalledCells::Replaced
                                       : StalledCells::Read;
      const PassOutcome outcome =
          stalled == StalledCells::Replaced
              ? runRememberedPassLoop(puzzle, &display, puzzle.guess.stalledLoops,
                                      guessLoopStart(puzzle), session.options.passes)
              : runPassLoop(puzzle, &display, stalled, session.options.passes);
      if (outcome == PassOutcome::Solved) {
        stop_signals::StopsDeferred stops;
        session.workFile.flush();
        const bool builtIn = !puzzle.load.knownSolution.empty();
        writeSolvedResult(puzzle,
                          classifySolved(puzzle.guessOutcome, puzzle.crusherOutcome, builtIn),
                          session, records);
        if (recorded) recorded();
        return;
      }
      if (enterStalledPath(puzzle, session) == StallOutcome::GuessSetUp) continue;
      crusher = crusherStep(puzzle, session);
      break;
    }
    if (crusher == CrusherVerdict::GaveUp) {
      stop_signals::StopsDeferred stops;
      session.workFile.flush();
      records.writeUnsolvable(puzzle, classifyNotSolved(!puzzle.load.knownSolution.empty()));
      if (recorded) recorded();
      return;
    }
  }
}

}  // namespace sudoku
