#include "files/recording_sink.h"

#include <cerrno>

#include "files/file_error.h"

namespace sudoku {

namespace {

// Collects what is written and adds it to the log as one entry when closed.
// It is written front to back only: a read, a write at an offset or a cut
// fails as on a handle not open for it.
class RecordingFile : public File {
 public:
  RecordingFile(FileLog& log, bool append, std::string name)
      : File(name), log_(&log), append_(append), target_(std::move(name)) {}
  ~RecordingFile() override { close(); }

  void truncate(uint64_t) override { throw FileError::cannotWrite(name(), EBADF); }
  void sync() override {}
  uint64_t size() override { return content_.size(); }
  void close() override {
    if (log_ == nullptr) return;
    log_->entries.push_back({append_, std::move(target_), std::move(content_)});
    log_ = nullptr;
  }

 protected:
  IoResult readSome(uint64_t, char*, size_t) override { return IoResult{0, EBADF}; }
  IoResult writeSome(const char* data, size_t size) override {
    if (log_ == nullptr) return IoResult{0, EBADF};
    content_.append(data, size);
    return IoResult{size, 0};
  }
  IoResult writeSomeAt(uint64_t, const char*, size_t) override { return IoResult{0, EBADF}; }

 private:
  FileLog* log_;
  bool append_;
  std::string target_;
  std::string content_;
};

}  // namespace

void FileLog::replay(const Entry& entry, FileSink& sink) {
  TextWriter writer = entry.append ? sink.append(entry.name) : sink.create(entry.name);
  writer.write(entry.content);
  writer.close();
}

void FileLog::replayInto(FileSink& sink) const {
  for (const Entry& entry : entries) replay(entry, sink);
}

std::unique_ptr<File> RecordingSink::openNew(const std::string& name) {
  return std::make_unique<RecordingFile>(log_, false, name);
}

std::unique_ptr<File> RecordingSink::openAppending(const std::string& name) {
  return std::make_unique<RecordingFile>(log_, true, name);
}

}  // namespace sudoku
