// A status line outside the 80x25 screen: how far the batch is, for a user
// who watches it. It never touches a file of the batch and never a row of the
// screen; where there is no place for it, it is simply not shown.
//
// On a terminal the presenter (terminal.h) shows it on row 26 when the
// terminal has more than 25 rows, and in the terminal's title. When standard
// output is not a terminal but standard error is, ErrorStreamStatusLine
// rewrites one line on standard error in place, unless the batch runs in the
// background of that terminal. Each place fits the text to its width
// (status_text.h).
#pragma once

#include <string>
#include <string_view>

#include "console/status_text.h"

namespace sudoku {

class StatusLine {
 public:
  virtual ~StatusLine() = default;
  /// The text to show now (one line, no line end).
  virtual void showStatus(const StatusText& text) = 0;
  /// Takes the line away, before other text follows on the same stream.
  virtual void clearStatus() {}
};

/// One self-rewriting line on a terminal's stream (standard error), fitted to
/// the terminal's width so that it never wraps. On a terminal of TERM=dumb it
/// uses no escape sequence: a carriage return and blanks over the old text.
class ErrorStreamStatusLine : public StatusLine {
 public:
  explicit ErrorStreamStatusLine(int fd);
  ~ErrorStreamStatusLine() override;
  void showStatus(const StatusText& text) override;
  void clearStatus() override;
  /// Shows the text last shown again, after a clearStatus().
  void showAgain();

  /// True when `fd` is a terminal.
  static bool fits(int fd);

 private:
  int fd_;
  bool plain_;
  bool stopClears_;  // the line stands on standard error, a terminal
  bool shown_ = false;
  size_t shownLength_ = 0;
  StatusText last_;
};

}  // namespace sudoku
