#include "console/keyboard.h"

#include <termios.h>
#include <unistd.h>

#include "console/terminal.h"
#include "platform/system_call.h"

namespace sudoku {

bool StandardInputKeyboard::waits() const {
  // Only someone at the terminal that shows the screen can press the key; a
  // pipe, a file, a batch in the background or a screen sent elsewhere does
  // not wait.
  return ::isatty(STDOUT_FILENO) && terminal::inForegroundOfTerminal();
}

void StandardInputKeyboard::discardTypedKeys() {
  if (waits()) ::tcflush(STDIN_FILENO, TCIFLUSH);
}

void StandardInputKeyboard::waitForKey() {
  if (!waits()) return;
  char key;
  struct termios saved;
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
  struct termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  terminal::rememberInputMode(saved);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  retryInterrupted([&] { return ::read(STDIN_FILENO, &key, 1); });
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  terminal::forgetInputMode();
}

}  // namespace sudoku
