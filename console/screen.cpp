/*
 * Draws text into a grid of characters and colours, or, while a paint is deferred, only logs the
 * moves, colours and writes, their text gathered in one shared buffer. Reading the screen, showing
 * a picture or too much kept text settles the log: the paint runs first, then the operations are
 * replayed through the same methods. Clearing throws the log away instead. Rows form a ring, so a
 * write finds its row through top_.
 */
#include "console/screen.h"

#include <cstring>

namespace sudoku {

Screen::Screen() { clear(); }

namespace {
// Text kept after a deferred paint beyond this is a sign that nobody looks:
// the paint is done rather than the memory spent.
constexpr size_t kMostKeptText = 1 << 16;
}  // namespace

void Screen::keep(const Kept& operation) {
  kept_.push_back(operation);
  if (keptText_.size() > kMostKeptText) settle();
}

void Screen::dropDeferred() {
  // The colour the paint leaves, or the last one set after it.
  uint8_t colour = kPlainColour;
  for (const Kept& operation : kept_) {
    if (operation.kind == Kept::Colour) colour = static_cast<uint8_t>(operation.first);
  }
  colour_ = colour;
  deferred_ = nullptr;
  kept_.clear();
  keptText_.clear();
}

void Screen::paintDeferred() {
  DeferredPaint* paint = deferred_;
  // Reset before painting: the paint and the replay call this screen's own methods, which would
  // otherwise log their work again, or drop it on clear(), instead of drawing.
  deferred_ = nullptr;
  std::vector<Kept> kept;
  std::string text;
  kept.swap(kept_);
  text.swap(keptText_);
  paint->paint(*this);
  for (const Kept& operation : kept) {
    switch (operation.kind) {
      case Kept::Move:
        moveTo(operation.first, operation.column);
        break;
      case Kept::Colour:
        setColour(operation.first);
        break;
      case Kept::Write:
        write(std::string_view(text).substr(operation.offset, operation.length));
        break;
      case Kept::EndLine:
        endLine();
        break;
      case Kept::Line:
        writeLine(std::string_view(text).substr(operation.offset, operation.length));
        break;
      case Kept::Lines:
        // Each line's length, then its text.
        for (size_t at = operation.offset, n = 0; n < static_cast<size_t>(operation.first); ++n) {
          size_t length;
          // Copied bytewise because a length after odd-sized text is not aligned. With an 8-byte
          // size_t, "ab" and "" take 8 + 2 + 8 = 18 bytes.
          std::memcpy(&length, text.data() + at, sizeof length);
          at += sizeof length;
          writeLine(std::string_view(text).substr(at, length));
          at += length;
        }
        break;
    }
  }
  // The buffers are reused for the next picture.
  kept.clear();
  text.clear();
  // Swapped back only where still empty, so that operations logged during the replay are not lost.
  if (kept_.empty()) kept_.swap(kept);
  if (keptText_.empty()) keptText_.swap(text);
}

void Screen::clear() {
  // A picture that would be wiped at once is never painted.
  if (deferred_ != nullptr) dropDeferred();
  // After any write blankIn_ is -1, which equals no colour, so the fill is done.
  if (blankIn_ != colour_) {
    // The rows lie one after another: one fill each for the whole screen.
    static_assert(sizeof characters_ == kRows * kColumns && sizeof colours_ == kRows * kColumns);
    std::memset(characters_.data(), ' ', sizeof characters_);
    std::memset(colours_.data(), colour_, sizeof colours_);
    blankIn_ = colour_;
  }
  top_ = 0;
  row_ = 0;
  column_ = 0;
}

void Screen::moveTo(int row, int column) {
  if (deferred_ != nullptr) return keep({Kept::Move, row, column, 0, 0});
  // Out of range positions are clamped: row 30 gives index 24, row 0 gives index 0.
  row_ = row < 1 ? 0 : (row > kRows ? kRows - 1 : row - 1);
  column_ = column < 1 ? 0 : (column > kColumns ? kColumns - 1 : column - 1);
}

void Screen::scrollUp() {
  // The old top row becomes the new, blank bottom row.
  characters_[top_].fill(' ');
  colours_[top_].fill(colour_);
  // A row blanked in the same colour leaves the whole screen blank in it; another colour makes it
  // mixed.
  if (blankIn_ != colour_) blankIn_ = -1;
  top_ = (top_ + 1) % kRows;
}

void Screen::endLine() {
  if (deferred_ != nullptr) return keep({Kept::EndLine, 0, 0, 0, 0});
  column_ = 0;
  if (row_ == kRows - 1) {
    scrollUp();
  } else {
    ++row_;
  }
}

void Screen::writeLine(std::string_view text) {
  if (deferred_ != nullptr) {
    const size_t offset = keptText_.size();
    keptText_.append(text);
    return keep({Kept::Line, 0, 0, offset, text.size()});
  }
  write(text);
  endLine();
}

void Screen::writeLines(std::span<const std::string> lines) {
  if (deferred_ == nullptr) {
    for (const std::string& line : lines) writeLine(line);
    return;
  }
  const size_t offset = keptText_.size();
  size_t size = 0;
  for (const std::string& line : lines) size += sizeof(size_t) + line.size();
  // Grown once to its full size, so that `at` stays valid through the loop.
  keptText_.resize(offset + size);
  char* at = keptText_.data() + offset;
  for (const std::string& line : lines) {
    const size_t length = line.size();
    std::memcpy(at, &length, sizeof length);
    std::memcpy(at + sizeof length, line.data(), length);
    at += sizeof length + length;
  }
  keep({Kept::Lines, static_cast<int>(lines.size()), 0, offset, size});
}

void Screen::write(std::string_view text) {
  if (deferred_ != nullptr) {
    const size_t offset = keptText_.size();
    keptText_.append(text);
    return keep({Kept::Write, 0, 0, offset, text.size()});
  }
  while (!text.empty()) {
    // The wrap waits for the next character: after exactly 80, column_ stays at 80 and a following
    // endLine() moves one row, not two. From column_ 78, "abcd" puts "ab" here and "cd" on the
    // next row.
    if (column_ == kColumns) endLine();
    size_t room = static_cast<size_t>(kColumns - column_);
    size_t count = text.size() < room ? text.size() : room;
    // Looked up after the wrap, which may have changed row_ or scrolled the ring.
    int row = physical(row_);
    blankIn_ = -1;
    std::memcpy(characters_[row].data() + column_, text.data(), count);
    std::memset(colours_[row].data() + column_, colour_, count);
    column_ += static_cast<int>(count);
    text.remove_prefix(count);
  }
}

std::string Screen::trimmedRow(int row) const {
  std::string_view text = rowText(row);
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

}  // namespace sudoku
