// The line shown when a signal stops the batch: where it stopped and where
// the next start in the same folder goes on.
#pragma once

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
/// this folder to continue with puzzle 39". The count shown leaves out the
/// repeated last line that ends the batch; it is left out while unknown.
std::string stopMessage(BatchPoint point, const ControlLines& control);

}  // namespace sudoku
