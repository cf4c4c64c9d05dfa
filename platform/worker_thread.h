// Worker threads for solving ahead. They block every signal, so that a stop
// (Ctrl+C, a kill) is always handled by the main thread, which owns the
// terminal and the batch folder.
#pragma once

#include <functional>
#include <thread>

namespace sudoku {

/// Starts `body` on a new thread with all signals blocked. Throws
/// std::system_error when the system gives no thread, with the caller's
/// signal mask as it was.
std::thread startWorkerThread(std::function<void()> body);

/// The number of threads the machine runs at once (at least 1).
int hardwareThreads();

}  // namespace sudoku
