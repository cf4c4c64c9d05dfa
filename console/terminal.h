// The terminal: the presenter that shows the virtual screen, and the giving
// back of the terminal at exit, on an error, and as the first step of a stop
// by SIGINT, SIGTERM or SIGHUP (platform/stop_signals.h), which also throws
// away the keys typed during the run. A closed or broken standard output
// never stops the batch, and a batch in the background of a terminal is
// never stopped for writing to it.
//
// Ctrl+Z (SIGTSTP) gives the terminal back as it was found (cursor shown,
// colour reset, row 26 cleared, the title and the input mode of a key wait
// put back), stops the program, and on the continue takes the terminal
// again: the next picture is the whole screen. The time it stood stopped is
// kept in programStoppedTime() (platform/stopwatch.h).
#pragma once

#include <termios.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

#include "console/screen.h"
#include "console/status_line.h"

namespace sudoku {

namespace terminal {
/// Opens /dev/null in place of a closed standard input, output or error, so
/// that no file the batch opens takes their numbers (and gets the screen).
void openMissingStandardStreams();
/// Installs the stop handlers (platform/stop_signals.h), whose first step
/// gives the terminal back, on the calling thread; ignores SIGPIPE, SIGTTOU
/// and SIGXFSZ (a write to a closed pipe, from the background, or past the
/// file size limit fails instead of stopping the program); handles SIGTSTP
/// as above.
void installSignalHandlers();
/// True when standard input is a terminal whose foreground is this program.
bool inForegroundOfTerminal();
/// Throws away what was typed on the terminal and not read yet, so that keys
/// pressed during the run do not reach the shell; only in the foreground.
void discardTypeAhead();
/// Input mode to put back if the program is stopped while it waits for a key.
void rememberInputMode(const struct termios& mode);
void forgetInputMode();
/// A status line stands on standard error, a terminal; a stop takes it away
/// first: with an escape sequence, or on a terminal that takes none
/// (TERM=dumb) with blanks over its `plainLength` characters.
void setErrorStreamStatus(bool shown, bool plain = false, size_t plainLength = 0);
}  // namespace terminal

/// Shows a Screen on standard output.
///
/// On a terminal it draws with ANSI sequences (colours left out when NO_COLOR
/// is set or TERM is "dumb") at most about 30 times a second, from a thread of
/// its own so that solving never waits for the terminal; final frames are
/// always drawn. Elsewhere it writes no escape sequences and no intermediate
/// frames: only final pictures, as plain rows with trailing blanks cut.
///
/// On a terminal it also shows the status line: on row 26 when the terminal
/// has more than 25 rows, and as the terminal's title (the earlier title is
/// put back by restore()). A resized terminal gets the whole picture again.
/// Nothing is painted while the program is in the background of its terminal;
/// the whole picture comes back with the foreground (fg, SIGCONT). A terminal
/// smaller than 80x25 gets the part of the screen that fits (no row wraps,
/// nothing scrolls) and is named on standard error before the first frame,
/// in the title while there is room, and again after restore().
class TerminalPresenter : public FrameSink, public StatusLine {
 public:
  explicit TerminalPresenter(int fd);
  ~TerminalPresenter() override;

  bool wantsFrame(bool final) override;
  /// Only on a terminal, and only while a picture is due: a pass loop asks
  /// once and, when none is, draws just its first and last pass (elsewhere
  /// only the final pictures are written).
  bool showsPassingFrames() const override {
    return terminal_ && frameDue_.load(std::memory_order_relaxed);
  }
  void frame(const Screen& screen, bool final) override;
  /// Shown with the next picture, or within a tenth of a second, fitted to
  /// the terminal's width.
  void showStatus(const StatusText& text) override;
  /// True when the presenter draws on a terminal (and so shows the status).
  bool onTerminal() const { return terminal_; }
  /// Shows the cursor again and leaves it below the picture.
  void restore();

 private:
  struct Picture {
    std::array<std::array<char, Screen::kColumns>, Screen::kRows> characters{};
    std::array<std::array<uint8_t, Screen::kColumns>, Screen::kRows> colours{};
    int beeps = 0;
  };
  static Picture capture(const Screen& screen);
  std::string render(const Picture& picture);
  // Row 26 and the title, when the status changed or `always`.
  std::string renderStatus(bool always);
  void readSize();
  std::string plain(const Picture& picture) const;
  void writeOut(const std::string& text) const;
  void run();
  /// True unless the terminal's foreground is another process group.
  bool inForeground() const;
  /// In the background: the newest picture waits for the foreground.
  void keepForLater();
  /// Says once, on standard error and in the title, that the terminal is
  /// smaller than the screen.
  void noteSize();

  int fd_;
  bool terminal_;
  bool colour_;
  bool started_ = false;
  bool restored_ = false;
  int beepsShown_ = 0;
  std::string lastPlain_;
  // Whether a passing picture would be drawn now: set by the drawing thread
  // once kFrameInterval has passed since the last one (nextFrame_, under
  // mutex_), read by the pass loop without a lock or a clock.
  std::atomic<bool> frameDue_{true};
  std::chrono::steady_clock::time_point nextFrame_{};

  std::mutex mutex_;
  std::condition_variable wake_;
  Picture pending_;
  bool hasPending_ = false;
  bool stopping_ = false;
  std::thread thread_;

  // The status line: set by the batch, drawn by whoever draws next.
  std::mutex statusMutex_;
  StatusText status_;
  bool statusChanged_ = false;
  std::string statusDrawn_;
  bool title_ = false;  // the terminal takes a title
  bool titlePushed_ = false;
  int rows_ = Screen::kRows;
  int columns_ = Screen::kColumns;
  Picture shown_;          // the last picture drawn, for a repaint after a resize
  bool hasShown_ = false;  // shown_ holds a picture kept in the background
  bool away_ = false;      // pictures were held back in the background
  bool sizeNoted_ = false;
  std::string sizeNote_;  // "the terminal is 60x20; the screen needs 80x25", or empty
};

}  // namespace sudoku
