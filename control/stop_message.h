// The line shown when a signal stops the batch: where it stopped and where
// the next start in the same folder goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "control/control_file.h"

namespace sudoku {

/// Where the batch stands, as the control lines show it.
enum class BatchPoint {
  Before,  ///< the next puzzle has not been taken yet
  During,  ///< the puzzle before the saved position is being solved
  After,   ///< the puzzle before the saved position is done
  Done,    ///< the batch is over and the control file reset
};

/// For example "stopped during puzzle 38 of 375; run sudoku-batch again in
/// this folder to continue with puzzle 39", for the saved position `next`
/// (line 7) of `count` (line 9, 0 while unknown). The count shown leaves out
/// the repeated last line that ends the batch; it is left out while unknown.
/// Writes at most `size` bytes into `buffer` and returns their number; it
/// allocates nothing, so that a signal handler can call it.
size_t writeStopMessage(BatchPoint point, int64_t next, int64_t count, char* buffer, size_t size);

/// The program as the message names it (shell-quoted, as it was started;
/// "sudoku-batch" until set, or for one longer than 255 bytes). Set before
/// the stops come.
void setStopProgram(const std::string& program);

/// The same message for the position and count of `control`, as a string.
std::string stopMessage(BatchPoint point, const ControlLines& control);

/// Makes a stop by signal print the message for `point` and `control`; it is
/// built only when a stop comes. Called on the thread that takes the stops.
void setStopPoint(BatchPoint point, const ControlLines& control);

}  // namespace sudoku
