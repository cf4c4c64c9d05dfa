#include "collection/collection_files.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "files/file_error.h"
#include "names/file_names.h"

namespace sudoku {

namespace {

constexpr size_t kChunk = 1 << 16;

// A temporary a stop by signal removes while this lives. It is named before
// the file is made (what stands under a temporary's name is this program's own:
// start-up refuses anything else), and its name is gone (renamed or removed)
// by the end.
class RemovedOnStop {
 public:
  RemovedOnStop(StopCleanup& stops, const std::string& name) : stops_(stops), name_(name) {
    stops_.removeOnStop(name_);
  }
  ~RemovedOnStop() { stops_.keepOnStop(name_); }
  RemovedOnStop(const RemovedOnStop&) = delete;
  RemovedOnStop& operator=(const RemovedOnStop&) = delete;

 private:
  StopCleanup& stops_;
  const std::string& name_;
};

// Renames the temporary `file` over `name` with the permissions `kept`. It
// keeps the temporary's mark until it has left the temporary's name, so that
// a stop in between leaves a temporary the next start knows as its own (or
// the file in place, with a mark that means nothing).
void putInPlace(Folder& folder, File& file, const std::string& temporary, const std::string& name,
                std::optional<unsigned> kept) {
  const unsigned permissions = kept ? *kept & 0777 : 0644;
  file.setPermissions(permissions | kTemporaryMark);
  folder.rename(temporary, name);
  file.setPermissions(permissions);
}

}  // namespace

TextWriter createLike(Folder& folder, const std::string& name, const std::string& like) {
  std::unique_ptr<File> file = folder.open(name, OpenMode::Create);
  if (std::optional<unsigned> kept = folder.permissions(like)) {
    const unsigned permissions = (*kept & 0777) | 0600;
    std::optional<FileIdentity> made = file->identity();
    if (!made || (made->mode & 07777) != permissions) file->setPermissions(permissions);
  }
  return TextWriter(std::move(file));
}

bool sameFileContent(Folder& folder, const std::string& first, const std::string& second,
                     OpenMode firstMode) {
  std::unique_ptr<File> a = folder.open(first, firstMode);
  std::unique_ptr<File> b = folder.open(second, OpenMode::Read);
  if (a->size() != b->size()) return false;
  std::vector<char> left(kChunk), right(kChunk);
  for (uint64_t offset = 0;; offset += kChunk) {
    size_t gotLeft = a->readAt(offset, left.data(), kChunk);
    size_t gotRight = b->readAt(offset, right.data(), kChunk);
    if (gotLeft != gotRight || std::memcmp(left.data(), right.data(), gotLeft) != 0) return false;
    if (gotLeft < kChunk) return true;
  }
}

void commitTemporary(Folder& folder, const std::string& temporary, const std::string& name) {
  std::unique_ptr<File> file = folder.open(temporary, OpenMode::ReadOwn);
  file->sync();
  putInPlace(folder, *file, temporary, name, folder.permissions(name));
  file->close();
}

void copyFileDurably(Folder& folder, StopCleanup& stops, const std::string& from,
                     const std::string& to) {
  std::string temporary = temporaryFileName(to);
  try {
    std::unique_ptr<File> source = folder.open(from, OpenMode::Read);
    // Named for a stop before it is created, so that no stop falls between.
    RemovedOnStop removal(stops, temporary);
    std::unique_ptr<File> target = folder.open(temporary, OpenMode::CreateTemporary);
    std::vector<char> chunk(kChunk);
    for (uint64_t offset = 0;;) {
      size_t got = source->readAt(offset, chunk.data(), kChunk);
      if (got == 0) break;
      target->append(std::string_view(chunk.data(), got));
      offset += got;
    }
    target->sync();
    putInPlace(folder, *target, temporary, to, folder.permissions(from));
    target->close();
  } catch (...) {
    folder.remove(temporary);
    throw;
  }
}

void keepEarlierVersion(Folder& folder, StopCleanup& stops, const std::string& from,
                        const std::string& to) {
  std::string temporary = temporaryFileName(to);
  folder.remove(temporary);
  {
    // Named for a stop before the link is made, so that no stop falls between.
    RemovedOnStop removal(stops, temporary);
    if (folder.link(from, temporary)) {
      try {
        folder.rename(temporary, to);
        return;
      } catch (const FileError&) {
        folder.remove(temporary);
        throw;
      }
    }
  }
  // File systems without hard links, or a collection that is not a plain file.
  copyFileDurably(folder, stops, from, to);
}

void checkUserMayChange(Folder& folder, const std::string& name) {
  const int refusal = folder.writeRefusal(name);
  // No write permission left for anyone: the user's "do not touch".
  const std::optional<unsigned> permissions = folder.permissions(name);
  if (permissions && (*permissions & 0222) == 0) throw FileError::cannotWrite(name, EACCES);
  if (refusal != 0) throw FileError::cannotWrite(name, refusal);
}

std::string setAside(Folder& folder, const std::string& name) {
  if (!folder.identity(name)) return "";
  for (int version = 1;; ++version) {
    std::string aside = setAsideFileName(name, version);
    if (folder.renameIfFree(name, aside)) return aside;
  }
}

}  // namespace sudoku
