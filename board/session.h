// Session: the environment of the whole program run, outside the puzzle
// cycle: the batch folder, the console, the clock, the random source, the
// keyboard and the work file. The batch's own state (the control lines) lives
// with the batch driver.
#pragma once

#include "board/work_file.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/random_source.h"
#include "platform/screen.h"

namespace sudoku {

struct Session {
  Session(Folder& batchFolder, Screen& console, Clock& timeOfDay, RandomSource& randomSource,
          Keyboard& keys)
      : folder(batchFolder),
        screen(console),
        clock(timeOfDay),
        random(randomSource),
        keyboard(keys),
        workFile(batchFolder) {}

  Folder& folder;
  Screen& screen;
  Clock& clock;
  RandomSource& random;
  Keyboard& keyboard;
  WorkFile workFile;
};

}  // namespace sudoku
