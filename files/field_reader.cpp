#include "files/field_reader.h"

#include "files/file_error.h"
#include "files/files.h"
#include "text/byte_scan.h"

namespace sudoku {

namespace {
// Reads start small, since most files read here are a few lines or a single
// field of a large collection, and grow for files read from end to end.
constexpr size_t kFirstRead = 1 << 12;
constexpr size_t kBufferSize = 1 << 16;

// The position of the first byte from `position` on that ends a run, or
// `length`: sixteen bytes a step where there is SSE2, as a collection line
// is 81 of them.
template <bool kQuoted>
size_t endOfRun(const char* data, size_t position, size_t length) {
  if (kQuoted) return findAnyOf(data, position, length, '"', '"', '\n', '\t');
  return findAnyOf(data, position, length, ',', '\r', '\n', '\t');
}
}  // namespace

FieldReader::FieldReader(const std::string& displayName) : name_(displayName) {}

FieldReader::FieldReader(std::unique_ptr<File> file) : name_(file->name()), file_(std::move(file)) {
  buffer_.reset(new char[kBufferSize]);
  readSize_ = kFirstRead;
  data_ = buffer_.get();
}

FieldReader FieldReader::fromText(std::string text, const std::string& displayName) {
  FieldReader reader(displayName);
  reader.text_ = std::move(text);
  reader.data_ = reader.text_.data();
  reader.length_ = reader.text_.size();
  reader.eof_ = true;
  return reader;
}

FieldReader::FieldReader(FieldReader&& other) noexcept
    : name_(std::move(other.name_)),
      file_(std::move(other.file_)),
      buffer_(std::move(other.buffer_)),
      readSize_(other.readSize_),
      length_(other.length_),
      position_(other.position_),
      base_(other.base_),
      eof_(other.eof_) {
  bool fromMemory = other.data_ == other.text_.data();
  text_ = std::move(other.text_);
  data_ = fromMemory ? text_.data() : buffer_.get();
}

FieldReader::~FieldReader() = default;

bool FieldReader::fill() {
  if (eof_ || !file_) return false;
  base_ += length_;
  position_ = 0;
  length_ = 0;
  size_t got = file_->readSomeAt(base_, buffer_.get(), readSize_);
  if (got == 0) {
    eof_ = true;
    return false;
  }
  length_ = got;
  if (readSize_ < kBufferSize) readSize_ *= 2;
  return true;
}

void FieldReader::seek(uint64_t offset) {
  if (!file_) {
    position_ = offset < length_ ? offset : length_;
    return;
  }
  if (offset >= base_ && offset <= base_ + length_) {
    position_ = offset - base_;
    return;
  }
  base_ = offset;
  length_ = 0;
  position_ = 0;
  eof_ = false;
  readSize_ = kFirstRead;
}

void FieldReader::skipBlanks() {
  while (peek() == ' ') ++position_;
}

bool FieldReader::atEnd() {
  skipBlanks();
  return peek() < 0;
}

template <typename Sink>
void FieldReader::readInto(Sink& sink) {
  if (atEnd()) throw FileError::pastEnd(name_);
  int c = peek();
  lastQuoted_ = c == '"';
  if (c == '"') {
    ++position_;
    while (true) {
      // Runs of kept bytes at once; line feeds and tabs are dropped.
      size_t start = position_;
      position_ = endOfRun<true>(data_, position_, length_);
      sink.take(data_ + start, position_ - start);
      c = peek();
      if (c < 0) break;
      ++position_;
      if (c == '"') break;
    }
    // Whatever follows the closing quote up to the next comma or line end is dropped.
    while ((c = peek()) >= 0 && c != ',' && c != '\r' && c != '\n') ++position_;
  } else {
    while (true) {
      // Scan a run of ordinary bytes at once: this loop reads whole collections.
      size_t start = position_;
      position_ = endOfRun<false>(data_, position_, length_);
      sink.take(data_ + start, position_ - start);
      c = peek();
      if (c == '\t') {
        ++position_;
        continue;
      }
      if (c < 0 || c == ',' || c == '\r' || c == '\n') break;
    }
  }
  c = peek();
  lastEnd_ = c == ',' ? FieldEnd::Comma : c < 0 ? FieldEnd::EndOfFile : FieldEnd::LineEnd;
  if (c == ',' || c == '\n') {
    ++position_;
  } else if (c == '\r') {
    ++position_;
    if (peek() == '\n') ++position_;
  }
}

namespace {
struct KeepAll {
  std::string& field;
  void take(const char* data, size_t size) { field.append(data, size); }
};
struct KeepHead {
  std::string& field;
  size_t limit;
  bool whole = true;
  void take(const char* data, size_t size) {
    size_t room = limit - field.size();
    if (size > room) whole = false;
    field.append(data, size < room ? size : room);
  }
};
struct KeepNothing {
  void take(const char*, size_t) {}
};
}  // namespace

void FieldReader::readField(std::string& field) {
  field.clear();
  KeepAll sink{field};
  readInto(sink);
}

bool FieldReader::readField(std::string& field, size_t limit) {
  field.clear();
  KeepHead sink{field, limit};
  readInto(sink);
  return sink.whole;
}

std::string FieldReader::readField() {
  std::string field;
  readField(field);
  return field;
}

void FieldReader::scanField(Pieces& pieces) {
  struct Forward {
    Pieces& pieces;
    void take(const char* data, size_t size) {
      if (size > 0) pieces.take(std::string_view(data, size));
    }
  } sink{pieces};
  readInto(sink);
}

void FieldReader::skipField() {
  KeepNothing sink;
  readInto(sink);
}

void FieldReader::skipByteOrderMark() {
  // Called at the start of a file, where the first read holds all three bytes.
  if (peek() < 0 || length_ - position_ < 3) return;
  if (std::string_view(data_ + position_, 3) == "\xEF\xBB\xBF") position_ += 3;
}

}  // namespace sudoku
