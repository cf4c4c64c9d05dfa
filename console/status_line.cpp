#include "console/status_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "console/terminal.h"
#include "platform/system_call.h"

namespace sudoku {

namespace {

void writeText(int fd, const std::string& text) {
  // A terminal that went away must not stop the batch.
  writeToDescriptor(fd, text.data(), text.size());
}

bool dumbTerminal() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "dumb") == 0;
}

}  // namespace

ErrorStreamStatusLine::ErrorStreamStatusLine(int fd)
    : fd_(fd), plain_(dumbTerminal()), stopClears_(fd == STDERR_FILENO && ::isatty(fd) != 0) {}

ErrorStreamStatusLine::~ErrorStreamStatusLine() { clearStatus(); }

bool ErrorStreamStatusLine::fits(int fd) { return ::isatty(fd) != 0; }

void ErrorStreamStatusLine::showStatus(const StatusText& text) {
  last_ = text;
  // A batch in the background keeps quiet on the terminal the user works in.
  pid_t foreground = ::tcgetpgrp(fd_);
  if (foreground >= 0 && foreground != ::getpgrp()) return;
  struct winsize size {};
  // One column less than the width: a character in the last one may move the
  // cursor to the next row.
  size_t width = ::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1 : 79;
  std::string line = "\r";
  line.append(text.fitted(width));
  const size_t length = line.size() - 1;
  if (!plain_) {
    line += "\x1b[K";
  } else if (length < shownLength_) {
    line.append(shownLength_ - length, ' ');  // blanks over the rest of the old text
  }
  shownLength_ = length;
  writeText(fd_, line);
  // A stop takes the line away only where it knows how: on standard error,
  // a terminal; with blanks as long as the line where escapes are not taken.
  if (stopClears_ && (!shown_ || plain_)) terminal::setErrorStreamStatus(true, plain_, length);
  shown_ = true;
}

void ErrorStreamStatusLine::clearStatus() {
  if (!shown_) return;
  writeText(fd_, plain_ ? "\r" + std::string(shownLength_, ' ') + "\r" : std::string("\r\x1b[K"));
  shown_ = false;
  shownLength_ = 0;
  if (stopClears_) terminal::setErrorStreamStatus(false);
}

void ErrorStreamStatusLine::showAgain() {
  if (!last_.empty()) showStatus(StatusText(last_));
}

}  // namespace sudoku
