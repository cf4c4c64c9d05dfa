// Screen: the virtual 80x25 text console that the batch writes into.
//
// Writing never clears the rest of a row; text past column 80 continues on
// the next row, and moving past row 25 scrolls the screen up one row. Only the
// foreground colour is kept per character (the 16-colour text palette;
// kPlainColour is normal). A FrameSink shows the screen on a terminal; the batch calls
// present() wherever a complete picture stands.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sudoku {

class Screen;

/// Receives the pictures of a Screen; it decides which to show.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  /// Whether a picture presented now would be shown; when not, a deferred
  /// paint need not be done for it.
  virtual bool wantsFrame(bool final) = 0;
  /// Whether a picture presented without `final` may ever be shown. When
  /// not, such a present shows nothing, and only the picture that stands at
  /// a final present or when the screen is read counts.
  virtual bool showsPassingFrames() const { return true; }
  /// A complete picture stands. `final` frames come right before the program
  /// waits for a key or exits and must always be shown.
  virtual void frame(const Screen& screen, bool final) = 0;
};

/// A picture whose painting is put off until someone looks at the screen or
/// writes to it (see Screen::defer).
class DeferredPaint {
 public:
  virtual ~DeferredPaint() = default;
  virtual void paint(Screen& screen) = 0;
};

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  /// Numbers of the 16-colour text palette that the program uses.
  static constexpr uint8_t kPlainColour = 7;  ///< light grey, the normal text
  static constexpr uint8_t kLightGreen = 10;
  static constexpr uint8_t kLightRed = 12;
  static constexpr uint8_t kLightMagenta = 13;

  Screen();

  /// Registers a paint that stands for a whole new picture (it begins by
  /// clearing the screen and leaves the colour plain): it is done right before
  /// the next operation that reads from the screen, and dropped when the
  /// screen is cleared or another such paint comes first. What is written
  /// meanwhile is kept and done after the paint, in order. Solving draws a
  /// picture every pass and writes its result over the last one, most of
  /// which nobody would ever see.
  void defer(DeferredPaint* paint) {
    if (deferred_ != nullptr) {
      // Nothing written after the paint: only its plain colour to leave.
      if (kept_.empty()) {
        colour_ = kPlainColour;
      } else {
        dropDeferred();
      }
    }
    deferred_ = paint;
  }
  /// Does a deferred paint now, and what was written after it.
  void settle() const {
    if (deferred_ != nullptr) const_cast<Screen&>(*this).paintDeferred();
  }

  /// Blank screen, cursor at row 1, column 1.
  void clear();
  /// Cursor to `row`, `column`, both counted from 1.
  void moveTo(int row, int column);
  /// Foreground colour of what is written next.
  void setColour(int colour) {
    if (deferred_ != nullptr) return keep({Kept::Colour, colour, 0, 0, 0});
    colour_ = static_cast<uint8_t>(colour);
  }
  /// Writes `text` at the cursor, which moves right.
  void write(std::string_view text);
  /// Cursor to column 1 of the next row.
  void endLine();
  /// write(text), then endLine(): one operation where both are kept after a
  /// deferred paint.
  void writeLine(std::string_view text);
  /// writeLine of each of `lines` in turn, kept as one operation.
  void writeLines(std::span<const std::string> lines);
  /// Sounds the bell (counted; the sink passes it on).
  void beep() { ++beeps_; }

  /// Takes over the picture of `other` (characters, colours, cursor and
  /// colour); keeps its own sink.
  void showPicture(const Screen& other) {
    other.settle();
    deferred_ = nullptr;
    kept_.clear();
    keptText_.clear();
    characters_ = other.characters_;
    colours_ = other.colours_;
    blankIn_ = other.blankIn_;
    top_ = other.top_;
    row_ = other.row_;
    column_ = other.column_;
    colour_ = other.colour_;
  }

  /// Hands the current picture to the sink, if any.
  void present(bool final = false) {
    if (sink_ != nullptr && sink_->wantsFrame(final)) {
      settle();
      sink_->frame(*this, final);
    }
  }
  void setSink(FrameSink* sink) { sink_ = sink; }
  /// Whether present() without `final` may show anything.
  bool showsPassingFrames() const { return sink_ != nullptr && sink_->showsPassingFrames(); }

  /// Row `row` (from 1) as 80 characters.
  std::string_view rowText(int row) const {
    settle();
    return std::string_view(characters_[physical(row - 1)].data(), kColumns);
  }
  /// Row `row` with its trailing blanks cut.
  std::string trimmedRow(int row) const;
  /// Colour of the character at `row`, `column` (from 1).
  int colourAt(int row, int column) const {
    settle();
    return colours_[physical(row - 1)][column - 1];
  }
  int cursorRow() const {
    settle();
    return row_ + 1;
  }
  int cursorColumn() const {
    settle();
    return column_ + 1;
  }
  int colour() const {
    settle();
    return colour_;
  }
  int beeps() const { return beeps_; }

 private:
  void scrollUp();
  // Rows are kept as a ring so that scrolling moves no text: screen row r
  // (from 0) is stored at (top_ + r) mod kRows.
  int physical(int row) const { return (top_ + row) % kRows; }

  // An operation that came after a deferred paint.
  struct Kept {
    enum Kind : uint8_t { Move, Colour, Write, EndLine, Line, Lines } kind;
    int first;  // row, colour, or the count of Lines
    int column;
    size_t offset;  // of the written text in keptText_
    size_t length;
  };
  void keep(const Kept& operation);
  // Forgets the deferred paint and what came after it, for a new picture
  // that begins by clearing: only the colour they would leave stays.
  void dropDeferred();
  void paintDeferred();

  std::array<std::array<char, kColumns>, kRows> characters_;
  std::array<std::array<uint8_t, kColumns>, kRows> colours_;
  // The colour the whole screen is blank in, or -1 once anything was put on
  // it: clearing a blank screen again needs no fill.
  int blankIn_ = -1;
  int top_ = 0;
  int row_ = 0;
  int column_ = 0;
  uint8_t colour_ = kPlainColour;
  int beeps_ = 0;
  FrameSink* sink_ = nullptr;
  mutable DeferredPaint* deferred_ = nullptr;
  std::vector<Kept> kept_;
  std::string keptText_;
};

}  // namespace sudoku
