// Session: the environment of the whole program run, outside the puzzle
// cycle: the batch folder and what a stop by signal does to it, the console,
// the clock, the random source, the keyboard and the work file. The batch's own state (the control
// lines) lives with the batch driver.
//
// Solving a puzzle uses only a PuzzleSession, the part without the folder: a
// puzzle's files go through its RecordWriter and the work file, so a worker
// solving ahead runs on a PuzzleSession of its own, with the work file kept
// in memory.
#pragma once

#include "console/keyboard.h"
#include "console/screen.h"
#include "files/files.h"
#include "files/stop_cleanup.h"
#include "platform/clock.h"
#include "platform/random_source.h"
#include "session/solve_options.h"
#include "session/work_file.h"

namespace sudoku {

struct PuzzleSession {
  PuzzleSession(Screen& console, Clock& timeOfDay, RandomSource& randomSource, Keyboard& keys,
                WorkFile work)
      : screen(console),
        clock(timeOfDay),
        random(randomSource),
        keyboard(keys),
        workFile(std::move(work)) {}

  Screen& screen;
  Clock& clock;
  RandomSource& random;
  Keyboard& keyboard;
  WorkFile workFile;
  SolveOptions options;  ///< the fast ways unless a test asks for the plain ones
};

struct Session : PuzzleSession {
  Session(Folder& batchFolder, Screen& console, Clock& timeOfDay, RandomSource& randomSource,
          Keyboard& keys, StopCleanup& stopCleanup)
      : PuzzleSession(console, timeOfDay, randomSource, keys, WorkFile(batchFolder)),
        folder(batchFolder),
        stops(stopCleanup) {}

  Folder& folder;
  StopCleanup& stops;
};

}  // namespace sudoku
