#include "platform/status_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/system_call.h"
#include "platform/terminal.h"

namespace sudoku {

namespace {

void writeText(int fd, const std::string& text) {
  // A terminal that went away must not stop the batch.
  writeToDescriptor(fd, text.data(), text.size());
}

}  // namespace

ErrorStreamStatusLine::ErrorStreamStatusLine(int fd) : fd_(fd) {}

ErrorStreamStatusLine::~ErrorStreamStatusLine() { clearStatus(); }

bool ErrorStreamStatusLine::fits(int fd) {
  const char* term = std::getenv("TERM");
  return ::isatty(fd) != 0 && !(term != nullptr && std::strcmp(term, "dumb") == 0);
}

void ErrorStreamStatusLine::showStatus(std::string_view text) {
  // A batch in the background keeps quiet on the terminal the user works in.
  pid_t foreground = ::tcgetpgrp(fd_);
  if (foreground >= 0 && foreground != ::getpgrp()) return;
  struct winsize size {};
  size_t width = ::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1 : 79;
  std::string line = "\r";
  line.append(text.substr(0, width));
  line += "\x1b[K";
  writeText(fd_, line);
  if (!shown_) terminal::setErrorStreamStatus(true);
  shown_ = true;
}

void ErrorStreamStatusLine::clearStatus() {
  if (!shown_) return;
  writeText(fd_, "\r\x1b[K");
  shown_ = false;
  terminal::setErrorStreamStatus(false);
}

}  // namespace sudoku
