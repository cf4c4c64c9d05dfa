#include "platform/worker_thread.h"

#include <pthread.h>
#include <signal.h>

namespace sudoku {

std::thread startWorkerThread(std::function<void()> body) {
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  try {
    std::thread thread(std::move(body));  // inherits the blocked mask
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return thread;
  } catch (...) {
    // No thread to be had: the caller must still see its stop signals.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    throw;
  }
}

int hardwareThreads() {
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : static_cast<int>(count);
}

}  // namespace sudoku
