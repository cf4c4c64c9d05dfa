// Session: what lives for the whole program run, outside the puzzle cycle:
// the batch folder, the console, the clock, the random source, the keyboard
// and the in-memory copy of the control file.
#pragma once

#include <array>
#include <string>

#include "board/file_names.h"
#include "board/work_file.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/random_source.h"
#include "platform/screen.h"

namespace sudoku {

/// The ten control lines, positions 1..10 in file order.
struct ControlLines {
  std::array<std::string, 13> line;

  const std::string& collectionName() const { return line[1]; }
  const std::string& outputName() const { return line[3]; }
  std::string& reportNumber() { return line[5]; }
  std::string& puzzlePosition() { return line[7]; }
  std::string& puzzleCount() { return line[9]; }
  const std::string& reportNumber() const { return line[5]; }
  const std::string& puzzlePosition() const { return line[7]; }
  const std::string& puzzleCount() const { return line[9]; }

  std::string collectionFileName() const { return sudoku::collectionFileName(collectionName()); }
  std::string resultFileName() const { return sudoku::resultFileName(outputName()); }
};

struct Session {
  Session(Folder batchFolder, Screen& console, Clock& timeOfDay, RandomSource& randomSource,
          Keyboard& keys)
      : folder(batchFolder),
        screen(console),
        clock(timeOfDay),
        random(randomSource),
        keyboard(keys),
        workFile(batchFolder) {}

  Folder folder;
  Screen& screen;
  Clock& clock;
  RandomSource& random;
  Keyboard& keyboard;
  WorkFile workFile;
  ControlLines control;
};

}  // namespace sudoku
