#include "platform/stop_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/system_call.h"

namespace sudoku {

namespace {

// State read by the handler, set by the thread that receives the stops.
void (*volatile gGiveTerminalBack)() = nullptr;
void (*volatile gStopReport)() = nullptr;

// The stop message in two buffers: one is written while the handler may read
// the other, then they swap.
constexpr size_t kMessageSize = 512;
char gStopMessages[2][kMessageSize];
volatile sig_atomic_t gStopLength[2] = {0, 0};
volatile sig_atomic_t gStopCurrent = 0;
// Or the function that writes it when the stop comes; null for the buffers.
size_t (*volatile gStopWriter)(char*, size_t) = nullptr;

// Files a stop removes, set and cleared with the stop signals held back.
constexpr int kRemovedOnStop = 8;
constexpr size_t kRemovedPathSize = 1024;
char gRemovedPaths[kRemovedOnStop][kRemovedPathSize];
volatile sig_atomic_t gRemovedUsed[kRemovedOnStop] = {};
// A longer list of what a stop removes: the folders a run was making.
const char* const* volatile gRemovedList = nullptr;
volatile size_t gRemovedListSize = 0;

// A descriptor on the batch folder, synced by a stop; -1 for none.
volatile sig_atomic_t gSyncFd = -1;

// The deferral of stops in one word, so that the handler and the end of a
// deferral never race between two variables: the depth of StopsDeferred on
// the stop thread in the low bits, and the stop that came meanwhile (a signal
// number, 0 for none) above them. Only lock-free operations touch it.
std::atomic<int> gDeferral{0};
static_assert(std::atomic<int>::is_always_lock_free);
constexpr int kPendingShift = 8;
constexpr int kDepthMask = (1 << kPendingShift) - 1;
// The thread that installed the handlers: the one that receives the stops.
pthread_t gStopThread;
volatile sig_atomic_t gHandlersInstalled = 0;

// Gives the terminal back, removes the files named for it, prints the stop
// message and report, and ends the program with the signal.
void stopNow(int signalNumber) {
  int savedErrno = errno;
  if (auto* giveBack = gGiveTerminalBack) giveBack();
  for (int k = 0; k < kRemovedOnStop; ++k) {
    if (gRemovedUsed[k]) retryInterrupted([k] { return ::unlink(gRemovedPaths[k]); });
  }
  if (const char* const* list = gRemovedList) {
    for (size_t k = 0; k < gRemovedListSize; ++k) {
      const size_t length = std::strlen(list[k]);
      if (length > 0 && list[k][length - 1] == '/') {
        ::rmdir(list[k]);
      } else {
        ::unlink(list[k]);
      }
    }
  }
  if (auto* writer = gStopWriter) {
    char message[kMessageSize];
    size_t length = writer(message, kMessageSize - 1);
    if (length > 0) message[length++] = '\n';
    writeToDescriptor(STDERR_FILENO, message, length);
  } else {
    int current = gStopCurrent;
    writeToDescriptor(STDERR_FILENO, gStopMessages[current],
                      static_cast<size_t>(gStopLength[current]));
  }
  if (gStopReport != nullptr) gStopReport();
  // What the batch wrote reaches the disk before the program ends.
  if (gSyncFd >= 0) retryInterrupted([] { return ::syncfs(gSyncFd); });
  errno = savedErrno;
  std::signal(signalNumber, SIG_DFL);
  // The stop signals stay blocked until the handler returns; then this one
  // takes its default action.
  std::raise(signalNumber);
}

void onSignal(int signalNumber) {
  int state = gDeferral.load();
  while ((state & kDepthMask) != 0) {
    if ((state >> kPendingShift) != 0) return;  // the first stop is kept
    // Fails, and looks again, when the deferral ended meanwhile.
    if (gDeferral.compare_exchange_weak(state, state | (signalNumber << kPendingShift))) return;
  }
  // A stop noted during a deferral is the one carried out.
  int pending = state >> kPendingShift;
  stopNow(pending != 0 ? pending : signalNumber);
}

}  // namespace

namespace stop_signals {

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

void installStopHandlers(void (*giveTerminalBack)()) {
  gStopThread = pthread_self();
  gHandlersInstalled = 1;
  gGiveTerminalBack = giveTerminalBack;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = onSignal;
  // A call interrupted by a stop that is deferred goes on; otherwise the
  // handler ends the program.
  action.sa_flags = SA_RESTART;
  // One stop at a time: a second signal waits until the first has ended the program.
  action.sa_mask = stopSignals();
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

void setStopMessage(std::string_view message) {
  // Only the main thread sets it; the handler reads the buffer marked current.
  int next = 1 - gStopCurrent;
  size_t length = message.size() < kMessageSize - 1 ? message.size() : kMessageSize - 1;
  std::memcpy(gStopMessages[next], message.data(), length);
  if (length > 0) gStopMessages[next][length++] = '\n';
  gStopLength[next] = static_cast<sig_atomic_t>(length);
  std::atomic_signal_fence(std::memory_order_release);
  gStopCurrent = next;
  gStopWriter = nullptr;
}

void setStopMessageWriter(size_t (*write)(char* buffer, size_t size)) { gStopWriter = write; }

void setStopReport(void (*report)()) { gStopReport = report; }

StopsDeferred::StopsDeferred()
    : deferring_(gHandlersInstalled && pthread_equal(pthread_self(), gStopThread)) {
  if (deferring_) gDeferral.fetch_add(1);
}

StopsDeferred::~StopsDeferred() {
  if (!deferring_) return;
  int before = gDeferral.fetch_sub(1);
  // A stop that came later than this sees the depth 0 and the noted signal.
  if ((before & kDepthMask) == 1 && (before >> kPendingShift) != 0) {
    std::raise(before >> kPendingShift);
  }
}

int removeOnStop(const std::string& path) {
  if (path.empty() || path.size() >= kRemovedPathSize) return -1;
  StopsDeferred stops;
  for (int k = 0; k < kRemovedOnStop; ++k) {
    if (gRemovedUsed[k]) continue;
    std::memcpy(gRemovedPaths[k], path.c_str(), path.size() + 1);
    gRemovedUsed[k] = 1;
    return k;
  }
  return -1;
}

void keepOnStop(int slot) {
  if (slot < 0 || slot >= kRemovedOnStop) return;
  StopsDeferred stops;
  gRemovedUsed[slot] = 0;
}

void removeAllOnStop(const char* const* paths, size_t count) {
  StopsDeferred stops;
  gRemovedList = nullptr;
  gRemovedListSize = count;
  gRemovedList = paths;
}

void syncOnStop(int fd) {
  int before;
  {
    StopsDeferred stops;
    before = gSyncFd;
    gSyncFd = fd;
  }
  if (before >= 0) ::close(before);
}

}  // namespace stop_signals

}  // namespace sudoku
