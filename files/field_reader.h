// FieldReader: the only way the batch reads a file.
//
// A field is read like this: leading blanks (spaces) are skipped; an unquoted
// field ends at a comma, which is consumed, or at the end of a line (CR LF, a
// lone LF or a lone CR, consumed); line feeds and tabs inside it are dropped;
// every other byte, trailing blanks included, is kept. A field that begins
// with a double quote runs to the next double quote (commas and carriage
// returns kept, line feeds and tabs dropped, an unclosed quote runs to the end
// of the file); after the closing quote everything up to the next comma or
// line end is dropped and that comma or line end is consumed. An empty line
// gives the empty field. A rest of the file that holds only blanks counts as
// the end of the file; reading past the end throws FileError.
//
// Only regular files are read: a FIFO, a device or a directory in their place
// is refused at once (a FIFO is opened without waiting for a writer), so that
// no read can hang or run on without end. A field of any length can be read
// in bounded memory: readField with a limit keeps only its head, and
// scanField hands it over piece by piece.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace sudoku {

class File;

class FieldReader {
 public:
  /// Reads the open file `file` (Folder::openForReading makes one); errors
  /// name it as the file does.
  explicit FieldReader(std::unique_ptr<File> file);
  /// Reads fields from text held in memory; errors name it as `displayName`.
  static FieldReader fromText(std::string text, const std::string& displayName);

  FieldReader(FieldReader&& other) noexcept;
  FieldReader& operator=(FieldReader&&) = delete;
  FieldReader(const FieldReader&) = delete;
  ~FieldReader();

  /// True when nothing but blanks is left.
  bool atEnd();
  /// The next field; throws FileError at the end of the file.
  std::string readField();
  /// Reads the next field into `field` (reusing its storage).
  void readField(std::string& field);
  /// Reads the next field, keeping at most its first `limit` bytes in
  /// `field`; the rest is read past. True when the whole field was kept.
  bool readField(std::string& field, size_t limit);
  /// Receives a field piece by piece.
  class Pieces {
   public:
    virtual ~Pieces() = default;
    virtual void take(std::string_view piece) = 0;
  };
  /// Reads the next field and hands its bytes to `pieces` in order, in
  /// pieces of any size, without holding the field in memory.
  void scanField(Pieces& pieces);
  /// Skips a UTF-8 byte-order mark at the current position, if there is one.
  void skipByteOrderMark();
  /// Skips the next field without keeping it; throws at the end of the file.
  void skipField();

  /// What ended the field read last.
  enum class FieldEnd { Comma, LineEnd, EndOfFile };
  FieldEnd lastEnd() const { return lastEnd_; }
  /// True when the field read last began with a double quote.
  bool lastQuoted() const { return lastQuoted_; }

  /// Byte offset of the next unread byte.
  uint64_t offset() const { return base_ + position_; }
  /// Continues reading at byte `offset` of the source.
  void seek(uint64_t offset);

  const std::string& name() const { return name_; }

 private:
  explicit FieldReader(const std::string& displayName);
  // Makes at least one unread byte available; false at the end of the source.
  bool fill();
  int peek() {
    return position_ < length_ || fill() ? static_cast<unsigned char>(data_[position_]) : -1;
  }
  void skipBlanks();
  // Reads one field, giving its bytes to sink.take(data, size).
  template <typename Sink>
  void readInto(Sink& sink);

  std::string name_;
  std::unique_ptr<File> file_;
  std::unique_ptr<char[]> buffer_;  // left uninitialised: it is read into
  size_t readSize_ = 0;             // bytes asked of the next read
  std::string text_;                // the source when reading from memory
  const char* data_ = nullptr;
  size_t length_ = 0;    // valid bytes in data_
  size_t position_ = 0;  // next unread byte in data_
  uint64_t base_ = 0;    // source offset of data_[0]
  bool eof_ = false;
  FieldEnd lastEnd_ = FieldEnd::EndOfFile;
  bool lastQuoted_ = false;
};

}  // namespace sudoku
