#include "files/files.h"

#include <sys/stat.h>

#include <cerrno>

#include "files/file_error.h"

namespace sudoku {

namespace {

constexpr size_t kReadChunk = 1 << 16;

}  // namespace

FileStamp Folder::replace(const std::string& name, std::string_view content, bool flush) {
  NewVersion version = writeNewVersion(name, content, flush, false);
  return putInPlace(version);
}

FileStamp Folder::replaceKeepingOpen(const std::string& name, std::string_view content,
                                     std::unique_ptr<File>& kept) {
  NewVersion version = writeNewVersion(name, content, false, true);
  return putInPlace(version, &kept);
}

Folder::NewVersion Folder::writeNewVersion(const std::string& name, std::string_view content,
                                           bool flush, bool keepOpen) {
  NewVersion version{name, nullptr, {}};
  const std::string temporary = temporaryName(name);
  try {
    // Not remembered: once renamed, no file of the folder bears its name.
    version.file = openChecked(temporary, OpenMode::Create, name, false);
  } catch (const FileError&) {
    // Not created, so not removed: a link or a special file in its place is
    // not ours, and the error names it rather than `name`.
    checkPlainOrMissing(temporary);
    throw;
  }
  try {
    // The new version keeps the permissions of the one it replaces.
    const std::optional<unsigned> permitted = permissions(name);
    version.file->append(content);
    if (flush) version.file->sync();
    // One look at the written file gives its permissions and its stamp,
    // which a change of permissions leaves as it is. Changed after the
    // writes, the permissions let no one more in: a handle opened before a
    // change keeps its access to later writes anyway.
    const std::optional<FileIdentity> made = version.file->currentIdentity();
    if (permitted && (!made || (made->mode & 07777) != *permitted))
      version.file->setPermissions(*permitted);
    if (!keepOpen) version.file->close();
    version.stamp = made ? stampOf(*made) : stamp(temporary);
    return version;
  } catch (const FileError&) {
    discard(version);
    throw;
  }
}

FileStamp Folder::putInPlace(NewVersion& version, std::unique_ptr<File>* kept) {
  try {
    rename(temporaryName(version.name), version.name);
  } catch (const FileError&) {
    discard(version);
    throw;
  }
  if (kept) *kept = std::move(version.file);
  return version.stamp;
}

void Folder::discard(NewVersion& version) {
  try {
    remove(temporaryName(version.name));
  } catch (const FileError&) {
    // The first failure is the one to report; a stray temporary is rewritten next time.
  }
}

void Folder::checkPlainOrMissing(const std::string& name, const std::string& shownName) {
  std::optional<FileIdentity> what = identity(name);
  const std::string& shown = shownName.empty() ? name : shownName;
  if (what && !S_ISREG(what->mode)) throw FileError::notRegular(shown, what->mode);
  if (what && what->foreign) throw FileError::othersFile(shown, what->owner);
}

bool Folder::sameFile(const std::string& first, const std::string& second) {
  std::optional<FileIdentity> a = identity(first);
  std::optional<FileIdentity> b = identity(second);
  return a && b && a->device == b->device && a->inode == b->inode;
}

std::unique_ptr<File> Folder::open(const std::string& name, OpenMode mode,
                                   const std::string& shownName) {
  return openChecked(name, mode, shownName, true);
}

std::unique_ptr<File> Folder::openNew(const std::string& name) {
  return openChecked(name, OpenMode::Create, {}, false);
}

std::unique_ptr<File> Folder::openChecked(const std::string& name, OpenMode mode,
                                          const std::string& shownName, bool remember) {
  const std::string& shown = shownName.empty() ? name : shownName;
  std::unique_ptr<File> file = openFile(name, mode, shown);
  const bool creating = mode == OpenMode::Create || mode == OpenMode::CreateTemporary;
  if (creating && !remember) {
    // The open made the file anew (or checked what was in the way): a file
    // not remembered needs no identity, and asking for one costs a call.
    created_.erase(name);  // what was there before is gone
    return file;
  }
  std::optional<FileIdentity> what = file->identity();
  if (!what) return file;
  if ((mode == OpenMode::Append || mode == OpenMode::Update) && what->links > 1)
    throw FileError::hardLink(shown, what->links);
  if (creating) {
    auto record = std::make_shared<CreatedFile>(CreatedFile{*what, 1});
    created_[name] = record;
    file->recordAtClose(std::move(record));
    return file;
  }
  auto found = created_.find(name);
  if (found == created_.end()) return file;
  CreatedFile& known = *found->second;
  if (mode == OpenMode::ReadOwn || mode == OpenMode::Update) {
    bool same =
        known.writers > 0 ? known.identity.sameFile(*what) : known.identity.sameVersion(*what);
    if (!same) throw FileError::replaced(shown);
  }
  // What this handle writes changes the file as the folder knows it.
  if ((mode == OpenMode::Append || mode == OpenMode::Update) && known.identity.sameFile(*what)) {
    ++known.writers;
    file->recordAtClose(found->second);
  }
  return file;
}

FieldReader Folder::openForReading(const std::string& name) {
  return FieldReader(open(name, OpenMode::Read));
}

FieldReader Folder::openOwnForReading(const std::string& name) {
  return FieldReader(open(name, OpenMode::ReadOwn));
}

std::string Folder::readAll(const std::string& name, const std::string& shownName, OpenMode mode) {
  std::unique_ptr<File> file = open(name, mode, shownName);
  std::string content;
  uint64_t offset = 0;
  while (true) {
    content.resize(offset + kReadChunk);
    size_t got = file->readAt(offset, content.data() + offset, kReadChunk);
    offset += got;
    if (got < kReadChunk) break;
  }
  content.resize(offset);
  file->close();
  return content;
}

std::string Folder::readTail(const std::string& name, size_t count, uint64_t& size) {
  std::unique_ptr<File> file = open(name, OpenMode::ReadOwn);
  size = file->size();
  uint64_t start = size > count ? size - count : 0;
  std::string tail(static_cast<size_t>(size - start), '\0');
  if (file->readAt(start, tail.data(), tail.size()) != tail.size())
    throw FileError::cannotRead(name, EIO);
  file->close();
  return tail;
}

void Folder::truncate(const std::string& name, uint64_t size) {
  std::unique_ptr<File> file = open(name, OpenMode::Update);
  file->truncate(size);
  file->close();
}

}  // namespace sudoku
