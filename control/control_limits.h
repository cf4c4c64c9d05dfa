// What the control lines must leave room for, beyond their layout: a batch
// that starts must be able to run to its end. Refused here, before anything
// is written: a position 0, a report number or position that the next cycle
// would advance past the nine digits the control file allows, an empty output
// name, and names whose files (the collection's temporaries, the reports)
// would pass the longest file name the folder takes. Each message names the
// control lines to change.
#pragma once

#include "control/control_file.h"

namespace sudoku {

/// The longest file name a folder takes (NAME_MAX of the usual file systems).
constexpr size_t kLongestFileName = 255;

/// Throws FileError naming the control lines when `control` cannot run.
/// With `asSaved` (the version the batch saved last, whose names were
/// checked when it was read) only the numbers are checked.
void checkControlLimits(const ControlLines& control, bool asSaved = false);

}  // namespace sudoku
