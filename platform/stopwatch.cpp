#include "platform/stopwatch.h"

namespace sudoku {

namespace {
// Constant-initialised, so that a signal handler may reach it at any time.
constinit StoppedTime gProgramStopped;
}  // namespace

StoppedTime& programStoppedTime() { return gProgramStopped; }

}  // namespace sudoku
