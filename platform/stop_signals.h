// The stop signals: what SIGINT, SIGTERM and SIGHUP do to the program.
//
// A stop gives the terminal back (the step the console hands to
// installStopHandlers), removes the temporaries and the paths named for it,
// prints the stop message and then the stop report on standard error, puts
// the batch folder on stable storage, and ends the program with the signal
// (status 128 + signal). Only one stop is carried out: a second signal waits
// until the first has ended the program.
//
// The handler reads only what is set here, in buffers of a fixed size that
// it never allocates; each setter may be called at any time on the thread
// that installed the handlers, and the set of files and the sync descriptor
// are changed with the stops held back, so that a stop never sees half of a
// change.
#pragma once

#include <signal.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace sudoku {

namespace stop_signals {

/// SIGINT, SIGTERM and SIGHUP: a thread that blocks them leaves every stop
/// to the thread that installed the handlers.
sigset_t stopSignals();

/// Makes SIGINT, SIGTERM and SIGHUP stop the program as above, on the
/// calling thread. `giveTerminalBack`, called first (nullptr for none), must
/// be safe in a signal handler.
void installStopHandlers(void (*giveTerminalBack)());

/// The line printed on standard error when a signal stops the program (a
/// line end is added); "" for none. Safe to call at any time.
void setStopMessage(std::string_view message);
/// Or the line that `write` puts into `buffer` (at most `size` bytes; it
/// returns their number) when the stop comes, so that a message that changes
/// with every step is built only then: `write` must be safe in a signal
/// handler. Replaced by the next setStopMessage.
void setStopMessageWriter(size_t (*write)(char* buffer, size_t size));
/// A report to write (to standard error) after the stop message. It must be
/// safe in a signal handler.
void setStopReport(void (*report)());

/// Holds SIGINT, SIGTERM and SIGHUP back while it lives, so that a step and
/// the stop message that describes its outcome take effect together: a stop
/// that comes meanwhile is noted by the handler and carried out, as any stop,
/// when the outermost one ends. Costs no system call. It defers only on the
/// thread that installed the handlers; the presenter's and the workers'
/// threads block the stop signals for good, so it is a no-op there.
class StopsDeferred {
 public:
  StopsDeferred();
  ~StopsDeferred();
  StopsDeferred(const StopsDeferred&) = delete;
  StopsDeferred& operator=(const StopsDeferred&) = delete;

 private:
  bool deferring_;
};

/// Makes a stop by signal remove the file at `path` (a temporary of this run,
/// as large as the collection) until keepOnStop(slot). Returns the slot, or
/// -1 when all are taken or the path is too long (the file is then left to
/// the next start). The handler only unlinks names set here.
int removeOnStop(const std::string& path);
void keepOnStop(int slot);
/// Makes a stop by signal remove, after those files, the `count` paths of
/// `paths` in order: with rmdir for a path that ends in '/', else with
/// unlink; nullptr removes none. The texts must stay until the next call.
void removeAllOnStop(const char* const* paths, size_t count);
/// Makes a stop by signal put the file system of the open descriptor `fd`
/// on stable storage before the program ends (a second call replaces the
/// first descriptor, which is closed).
void syncOnStop(int fd);

}  // namespace stop_signals

}  // namespace sudoku
