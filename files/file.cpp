#include "files/file.h"

#include <cerrno>

#include "files/file_error.h"

namespace sudoku {

namespace {

constexpr size_t kFlushSize = 1 << 16;

// The one retry loop of File: calls `transfer` until it moved `size` bytes
// (or, unless `whole`, until one transfer moved some), retrying interrupted
// and short transfers; a read stops early at the end of the file.
template <typename Transfer>
size_t transferAll(size_t size, bool reading, const std::string& name, Transfer transfer,
                   bool whole = true) {
  size_t done = 0;
  while (done < size) {
    IoResult result = transfer(done);
    if (result.error == EINTR) continue;
    if (result.error != 0) {
      throw reading ? FileError::cannotRead(name, result.error)
                    : FileError::cannotWrite(name, result.error);
    }
    if (result.bytes == 0) {
      if (reading) break;
      // A write that takes nothing and reports no error would loop forever.
      throw FileError::cannotWrite(name, ENOSPC);
    }
    done += result.bytes;
    if (!whole) break;
  }
  return done;
}

}  // namespace

size_t File::readAt(uint64_t offset, char* data, size_t size) {
  return transferAll(size, true, name_, [&](size_t done) {
    return readSome(offset + done, data + done, size - done);
  });
}

size_t File::readSomeAt(uint64_t offset, char* data, size_t size) {
  return transferAll(
      size, true, name_, [&](size_t) { return readSome(offset, data, size); }, false);
}

void File::append(std::string_view data) {
  transferAll(data.size(), false, name_,
              [&](size_t done) { return writeSome(data.data() + done, data.size() - done); });
}

void File::writeAt(uint64_t offset, std::string_view data) {
  transferAll(data.size(), false, name_, [&](size_t done) {
    return writeSomeAt(offset + done, data.data() + done, data.size() - done);
  });
}

TextWriter::TextWriter(std::unique_ptr<File> file) : file_(std::move(file)) {}

TextWriter::~TextWriter() {
  if (file_) {
    try {
      flush();
    } catch (const FileError&) {
      // Only reached while another error unwinds; that one is reported.
    }
  }
}

TextWriter& TextWriter::write(std::string_view text) {
  buffer_.append(text);
  if (buffer_.size() >= kFlushSize) flush();
  return *this;
}

TextWriter& TextWriter::writeLine(std::string_view text) {
  buffer_.append(text);
  buffer_.append("\r\n");
  if (buffer_.size() >= kFlushSize) flush();
  return *this;
}

void TextWriter::flush() {
  if (buffer_.empty()) return;
  // Taken out of the buffer before the write, so that a failed write is not
  // tried again when the writer is destroyed; both keep their storage, so
  // that a long file is not written through ever-regrown buffers.
  pending_.swap(buffer_);
  buffer_.clear();
  file_->append(pending_);
  pending_.clear();
}

void TextWriter::close() {
  if (!file_) return;
  flush();
  std::unique_ptr<File> file = std::move(file_);
  file->close();
}

}  // namespace sudoku
