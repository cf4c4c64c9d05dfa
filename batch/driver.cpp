#include "batch/driver.h"

#include <cmath>

#include "batch/control_file.h"
#include "batch/parse.h"
#include "batch/preprocess.h"
#include "batch/stop_message.h"
#include "board/known_puzzles.h"
#include "board/loader.h"
#include "deduce/pass_loop.h"
#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/terminal.h"
#include "report/pass_screen.h"
#include "report/records.h"
#include "report/solved_result.h"
#include "search/crusher.h"
#include "search/guessing.h"

namespace sudoku {

void BatchDriver::run() {
  startUp();
  while (runPuzzleCycle() == CycleEnd::NextPuzzle) {
  }
}

void BatchDriver::startUp() {
  const Folder& folder = session_.folder;
  lock_ = folder.lock();
  // Everything is checked before the first file is written, so that a start
  // refused for a typo leaves the folder as it was.
  readControlFile(session_, control_);
  terminal::setStopMessage(stopMessage(BatchPoint::Before, control_));
  folder.openForReading(control_.collectionFileName());
  folder.checkWritable(control_.collectionFileName());
  folder.checkWritable(kControlFileName);

  // A batch that continues keeps the records it has; a new batch starts anew.
  records_.setOutputName(control_.outputName());
  records_.startResultFile(numberValue(control_.puzzlePosition()) > 1);
  preprocessCollection(session_);
}

BatchDriver::CycleEnd BatchDriver::runPuzzleCycle() {
  puzzle_ = Puzzle{};
  fillKnownPuzzles(puzzle_);
  puzzle_.versionText = std::string("version ") + kVersionDate;
  puzzle_.guessLimit = 50;
  puzzle_.trialLimit = 15;
  puzzle_.startTime = session_.clock.centisecondsSinceMidnight();

  ControlLines& control = control_;
  readControlFile(session_, control);
  records_.setOutputName(control.outputName());
  if (control.puzzleCount() == "0") {
    uint64_t count = index_.countPuzzles(session_.folder, control.collectionFileName());
    control.puzzleCount() = numberText(static_cast<double>(count));
  }
  // This version (the count filled in, the lines as read) is saved only when
  // the cycle cannot reach the save of the advanced position below: a stop in
  // between leaves the previous version, which resumes at the same puzzle.
  showControlLines(session_, control);

  // A position already past the count ends the batch below (the end test
  // there reads the position as saved) without using the line; it is not read, so that a run
  // stopped between the last saved position and the end of the batch finishes the batch at its next
  // start instead of reading past the end of the collection.
  bool ending = numberValue(control.puzzleCount()) < numberValue(control.puzzlePosition()) + 1;
  double wanted = std::floor(numberValue(control.puzzlePosition()));
  if (wanted >= 1 && !ending) {
    if (wanted > 1e18) wanted = 1e18;  // far past any file's end, without overflow
    try {
      puzzle_.collectionLine = index_.fieldAt(session_.folder, control.collectionFileName(),
                                              static_cast<uint64_t>(wanted));
    } catch (const FileError&) {
      writeControlFile(session_, control, false);
      throw;
    }
  }
  session_.random.restart(puzzleSeed(puzzle_.collectionLine));
  lookUpKnownPuzzle(puzzle_, puzzle_.collectionLine);
  control.puzzlePosition() = numberText(numberValue(control.puzzlePosition()) + 1);
  puzzle_.reportName = reportFileName(control.outputName(), control.reportNumber());
  control.reportNumber() = numberText(numberValue(control.reportNumber()) + 1);
  {
    // A stop shows the position that the control file holds.
    terminal::StopsDeferred stops;
    writeControlFile(session_, control, true);
    terminal::setStopMessage(stopMessage(BatchPoint::During, control));
  }

  if (numberValue(control.puzzleCount()) < numberValue(control.puzzlePosition())) {
    endBatch();
    return CycleEnd::EndOfBatch;
  }
  session_.workFile.writeTransient(puzzle_.collectionLine + "\r\n");
  solvePuzzle();
  return CycleEnd::NextPuzzle;
}

void BatchDriver::solvePuzzle() {
  ScreenPassDisplay display(session_,
                            progressText(control_.reportNumber(), control_.puzzleCount()));
  while (true) {
    clearTables(puzzle_, session_);
    bool firstLoad = puzzle_.guessAnswer != "y";
    if (firstLoad) {
      puzzle_.startTime = session_.clock.centisecondsSinceMidnight();
      parsePuzzleText(puzzle_, session_);
    }
    if (loadPuzzle(puzzle_, session_, firstLoad) == LoadOutcome::Rejected) {
      terminal::StopsDeferred stops;
      records_.writeRejected(puzzle_);
      puzzleDone();
      return;
    }

    // Pass loop and guesses on this load, until it is solved or the crusher
    // stage takes over.
    CrusherOutcome crusher;
    while (true) {
      if (runPassLoop(puzzle_, &display) == PassOutcome::Solved) {
        terminal::StopsDeferred stops;
        writeSolvedResult(puzzle_, session_, records_);
        puzzleDone();
        return;
      }
      if (enterStalledPath(puzzle_, session_) == StallOutcome::GuessSetUp) continue;
      crusher = crusherStep(puzzle_, session_);
      break;
    }
    if (crusher == CrusherOutcome::GaveUp) {
      terminal::StopsDeferred stops;
      records_.writeUnsolvable(puzzle_);
      puzzleDone();
      return;
    }
  }
}

void BatchDriver::puzzleDone() {
  terminal::setStopMessage(stopMessage(BatchPoint::After, control_));
}

void BatchDriver::endBatch() {
  Screen& screen = session_.screen;
  ControlLines& control = control_;
  screen.clear();
  screen.beep();
  screen.moveTo(10, 1);
  screen.write(control.puzzleCount() +
               " sudokus have been elaborated, hit any key to stop the program");
  screen.endLine();

  control.reportNumber() = "1";
  control.puzzlePosition() = "1";
  control.puzzleCount() = "0";
  {
    terminal::StopsDeferred stops;
    writeControlFile(session_, control, false);
    terminal::setStopMessage(stopMessage(BatchPoint::Done, control));
  }

  session_.folder.remove(kWorkFileName);
  session_.folder.remove(kBufferFileName);
  if (control.outputName() == kNoPrintOutput) session_.folder.remove(kNoPrintFileName);

  screen.present(true);
  session_.keyboard.waitForKey();
}

}  // namespace sudoku
