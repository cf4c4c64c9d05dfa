// The terminal: the presenter that shows the virtual screen, and the restoring
// of the terminal at exit, on an error and on SIGINT or SIGTERM.
#pragma once

#include <termios.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/screen.h"

namespace sudoku {

namespace terminal {
/// Restores the terminal and ends the program with the default action of the
/// signal (status 128 + signal) on SIGINT and SIGTERM.
void installSignalHandlers();
/// Input mode to put back if the program is stopped while it waits for a key.
void rememberInputMode(const struct termios& mode);
void forgetInputMode();
}  // namespace terminal

/// Shows a Screen on standard output.
///
/// On a terminal it draws with ANSI sequences (colours left out when NO_COLOR
/// is set or TERM is "dumb") at most about 30 times a second, from a thread of
/// its own so that solving never waits for the terminal; final frames are
/// always drawn. Elsewhere it writes no escape sequences and no intermediate
/// frames: only final pictures, as plain rows with trailing blanks cut.
class TerminalPresenter : public FrameSink {
 public:
  explicit TerminalPresenter(int fd);
  ~TerminalPresenter() override;

  bool wantsFrame(bool final) override;
  void frame(const Screen& screen, bool final) override;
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
  std::string plain(const Picture& picture) const;
  void writeOut(const std::string& text) const;
  void run();

  int fd_;
  bool terminal_;
  bool colour_;
  bool started_ = false;
  bool restored_ = false;
  int beepsShown_ = 0;
  std::string lastPlain_;
  std::chrono::steady_clock::time_point lastFrame_{};

  std::mutex mutex_;
  std::condition_variable wake_;
  Picture pending_;
  bool hasPending_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace sudoku
