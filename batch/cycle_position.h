// What a cycle reads and saves of the control lines' position: the batch
// thread's cycle and the cycles queued for the workers ahead of it both take
// their puzzle, report name and end from these, so that both agree.
#pragma once

#include <cstdint>
#include <string>

#include "control/control_file.h"

namespace sudoku {

/// The collection position of a cycle whose saved position reads `position`;
/// 0 when no line is read (below 1, or the batch ends at that cycle, so that
/// a run stopped between the last saved position and the end of the batch
/// finishes the batch at its next start instead of reading past the end of
/// the collection).
uint64_t wantedPosition(const ControlLines& control);

/// The advance of the position and the report number that every cycle saves
/// before it solves; returns the report name of the cycle.
std::string advance(ControlLines& control);

/// The end test, on the position as saved.
bool endsBatch(const ControlLines& control);

}  // namespace sudoku
