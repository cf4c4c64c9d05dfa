// A model of the terminal that shows the batch: it plays the bytes the
// presenter writes (cursor moves, clearing, erasing in a row, colours, cursor
// on and off, bells, the window title and its save and restore, plain text)
// onto a screen of 25 rows of 80 characters, or of the size a test gives, so
// that a test can read the picture a user would see. Anything else it meets
// (another escape sequence, a move off the screen, a row written past its
// last column) is noted as a fault.
// Also a pseudo-terminal pair for tests that need a real terminal.
#pragma once

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace sudoku::testing {

class TerminalModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  explicit TerminalModel(int rows = kRows, int columns = kColumns)
      : rows_(rows),
        columns_(columns),
        cells_(rows, std::vector<char>(columns)),
        colours_(rows, std::vector<int>(columns)) {
    clear();
  }

  void play(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const char ch = bytes[i];
      if (ch != '\x1b') {
        put(ch);
        continue;
      }
      size_t end = i + 1;
      if (end < bytes.size() && bytes[end] == ']') {
        // ESC ] 2 ; title BEL: the window title
        const size_t bell = bytes.find('\a', end);
        if (bell == std::string_view::npos || bytes.substr(end + 1, 2) != "2;") {
          faults.push_back("unknown or unended ESC ] at byte " + std::to_string(i));
          return;
        }
        title = std::string(bytes.substr(end + 3, bell - end - 3));
        ++titles;
        i = bell;
        continue;
      }
      // ESC [ parameters final-byte
      if (end >= bytes.size() || bytes[end] != '[') {
        faults.push_back("escape without '[' or ']' at byte " + std::to_string(i));
        continue;
      }
      ++end;
      while (end < bytes.size() &&
             (bytes[end] == '?' || bytes[end] == ';' || (bytes[end] >= '0' && bytes[end] <= '9'))) {
        ++end;
      }
      if (end >= bytes.size()) {
        faults.push_back("sequence cut short at byte " + std::to_string(i));
        return;
      }
      sequence(std::string(bytes.substr(i + 2, end - i - 2)), bytes[end]);
      ++sequences;
      i = end;
    }
  }

  /// Row `row` (from 1) with its trailing blanks cut.
  std::string row(int row) const {
    std::string text(cells_[row - 1].begin(), cells_[row - 1].end());
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  /// The ANSI foreground colour of the character at `row`, `column` (0: none set).
  int colourAt(int row, int column) const { return colours_[row - 1][column - 1]; }

  bool cursorShown = true;
  int cursorRow = 1, cursorColumn = 1;  ///< where the next character goes
  int colour = 0;                       ///< SGR foreground in force, 0 after a reset
  int bells = 0;
  int colourChanges = 0;  ///< SGR colour sequences (a reset not counted)
  int sequences = 0;
  int scrolls = 0;  ///< line feeds on the last row
  std::string title;
  int titles = 0;      ///< titles set
  int titleStack = 0;  ///< titles saved (22;0t) less titles restored (23;0t)
  std::vector<std::string> faults;

 private:
  void clear() {
    for (auto& r : cells_) std::fill(r.begin(), r.end(), ' ');
    for (auto& r : colours_) std::fill(r.begin(), r.end(), 0);
  }

  void put(char ch) {
    switch (ch) {
      case '\a':
        ++bells;
        return;
      case '\r':
        cursorColumn = 1;
        return;
      case '\n':
        if (cursorRow == rows_) {
          ++scrolls;
        } else {
          ++cursorRow;
        }
        return;
      default:
        break;
    }
    if (cursorColumn > columns_) {
      faults.push_back("text past column " + std::to_string(columns_) + " on row " +
                       std::to_string(cursorRow));
      return;
    }
    cells_[cursorRow - 1][cursorColumn - 1] = ch;
    colours_[cursorRow - 1][cursorColumn - 1] = colour;
    ++cursorColumn;
  }

  void sequence(const std::string& parameters, char final) {
    if (final == 'H') {
      const size_t semicolon = parameters.find(';');
      const int r = std::stoi(parameters.substr(0, semicolon));
      const int c =
          semicolon == std::string::npos ? 1 : std::stoi(parameters.substr(semicolon + 1));
      if (r < 1 || r > rows_ || c < 1 || c > columns_) {
        faults.push_back("cursor moved off the screen: " + parameters);
        return;
      }
      cursorRow = r;
      cursorColumn = c;
    } else if (final == 'J' && parameters == "2") {
      clear();
    } else if (final == 'm') {
      const int value = parameters.empty() ? 0 : std::stoi(parameters);
      if (value != 0) ++colourChanges;
      colour = value;
    } else if (final == 'K' && (parameters.empty() || parameters == "2")) {
      const int from = parameters.empty() ? cursorColumn : 1;
      for (int c = from; c <= columns_; ++c) cells_[cursorRow - 1][c - 1] = ' ';
    } else if (final == 't' && (parameters == "22;0" || parameters == "23;0")) {
      titleStack += parameters == "22;0" ? 1 : -1;
    } else if (final == 'l' && parameters == "?25") {
      cursorShown = false;
    } else if (final == 'h' && parameters == "?25") {
      cursorShown = true;
    } else {
      faults.push_back("unknown sequence: ESC [" + parameters + final);
    }
  }

  int rows_, columns_;
  std::vector<std::vector<char>> cells_;
  std::vector<std::vector<int>> colours_;
};

/// A pseudo-terminal whose slave passes bytes unchanged (raw mode), as the
/// presenter's unit tests need it. The end-to-end test uses forkpty instead.
struct PseudoTerminal {
  PseudoTerminal() {
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    struct termios mode;
    ::tcgetattr(slave, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave, TCSANOW, &mode);
  }
  ~PseudoTerminal() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int master = -1, slave = -1;
};

}  // namespace sudoku::testing
