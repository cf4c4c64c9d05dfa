/*
 * Gathers written files in memory and logs them for replay into another folder. RecordingFolder
 * hands out a RecordingFile for creating or appending, which moves its bytes into the log when it
 * closes, so entries stand in closing order, not opening order. Folder and files only refer to the
 * log, which must outlive them.
 */
#include "platform/recording_folder.h"

#include <cerrno>
#include <stdexcept>

namespace sudoku {

namespace {

// Being noreturn, it lets overrides with a result, such as exists, end without a return statement.
[[noreturn]] void notRecorded(const char* call, const std::string& name) {
  throw std::logic_error(std::string("a recording folder cannot ") + call + " '" + name + "'");
}

// Collects what is written and adds it to the log as one entry when closed.
class RecordingFile : public File {
 public:
  RecordingFile(FileLog& log, bool append, std::string name)
      : File(name), log_(&log), append_(append), target_(std::move(name)) {}
  // The close has to run here, while content_ and target_ still exist; a base destructor could not
  // reach this override.
  ~RecordingFile() override { close(); }

  void truncate(uint64_t) override { notRecorded("truncate", name()); }
  void sync() override {}
  uint64_t size() override { return content_.size(); }
  void close() override {
    // A null log_ marks a closed file, so the destructor adds no second entry after an explicit
    // close.
    if (log_ == nullptr) return;
    log_->entries.push_back({append_, std::move(target_), std::move(content_)});
    log_ = nullptr;
  }

 protected:
  IoResult readSome(uint64_t, char*, size_t) override { return IoResult{0, EBADF}; }
  IoResult writeSome(const char* data, size_t size) override {
    // After close the content belongs to the log, so later writes are refused.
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

void FileLog::replay(const Entry& entry, Folder& folder) {
  TextWriter writer = entry.append ? folder.append(entry.name) : folder.create(entry.name);
  writer.write(entry.content);
  writer.close();
}

void FileLog::replayInto(Folder& folder) const {
  // Order matters when a name occurs twice: an append replayed before its create would be lost.
  // The entries stay in the log, so a second replay appends again.
  for (const Entry& entry : entries) replay(entry, folder);
}

std::unique_ptr<File> RecordingFolder::openFile(const std::string& name, OpenMode mode,
                                                const std::string& shownName) {
  // Refused before any file object exists, so the log gains no entry.
  if (mode != OpenMode::Create && mode != OpenMode::Append) notRecorded("open", shownName);
  return std::make_unique<RecordingFile>(log_, mode == OpenMode::Append, name);
}

void RecordingFolder::rename(const std::string& from, const std::string&) {
  notRecorded("rename", from);
}
bool RecordingFolder::link(const std::string& from, const std::string&) {
  notRecorded("link", from);
}
void RecordingFolder::remove(const std::string& name) { notRecorded("remove", name); }
bool RecordingFolder::exists(const std::string& name) { notRecorded("look up", name); }
bool RecordingFolder::isRegularFile(const std::string& name) { notRecorded("look up", name); }
std::optional<FileIdentity> RecordingFolder::identity(const std::string& name) {
  notRecorded("look up", name);
}
bool RecordingFolder::renameIfFree(const std::string& from, const std::string& to) {
  notRecorded("rename", from + " to " + to);
}
FileStamp RecordingFolder::stamp(const std::string& name) { notRecorded("stamp", name); }
void RecordingFolder::checkWritable(const std::string& name) { notRecorded("check", name); }

}  // namespace sudoku
