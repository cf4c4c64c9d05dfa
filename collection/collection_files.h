// File steps of preparing the collection that the plain Folder calls lack:
// comparing two files, copying one durably, putting a finished temporary
// file in place of another so that any interruption leaves one whole version,
// and setting an earlier backup aside.
#pragma once

#include <string>

#include "files/files.h"
#include "files/stop_cleanup.h"

namespace sudoku {

/// True when both files hold the same bytes; `first` is opened in
/// `firstMode` (OpenMode::ReadOwn for a file of the program's own, which a
/// link in its place must not stand in for).
bool sameFileContent(Folder& folder, const std::string& first, const std::string& second,
                     OpenMode firstMode = OpenMode::Read);

/// Flushes `temporary` to disk and renames it over `name`, with the
/// permissions of the file it replaces.
void commitTemporary(Folder& folder, const std::string& temporary, const std::string& name);

/// Opens `name`, one of the program's own files that will hold (a copy of)
/// the collection `like`, to be written anew with permissions no wider than
/// those of `like`, so that a private collection is never copied into a file
/// others may read. The owner can always read and write it.
TextWriter createLike(Folder& folder, const std::string& name, const std::string& like);

/// Copies the bytes of `from` to `to` through a temporary file, flushed and
/// renamed, streaming so that a large file is never held in memory; the copy
/// has the permissions of `from`. A stop by signal removes the temporary
/// through `stops`.
void copyFileDurably(Folder& folder, StopCleanup& stops, const std::string& from,
                     const std::string& to);

/// Makes `to` hold the bytes of `from` as they are now, for good: a second
/// name for the same file when `from` is a regular file and will only ever be
/// replaced, never rewritten in place; otherwise a durable copy. A stop by
/// signal removes the temporary it makes on the way through `stops`.
void keepEarlierVersion(Folder& folder, StopCleanup& stops, const std::string& from,
                        const std::string& to);

/// Throws FileError "cannot write 'name': Permission denied" when the user
/// may not write `name`, a file of theirs that the batch rewrites (the
/// collection, the control file), or has taken every write permission away
/// from it: a file the user made read-only is not replaced behind their back,
/// even where the system would let the program write it.
void checkUserMayChange(Folder& folder, const std::string& name);

/// Renames `name`, when it is there, to the first free setAsideFileName,
/// never over an existing file; returns the new name, or "" when `name` is
/// missing.
std::string setAside(Folder& folder, const std::string& name);

}  // namespace sudoku
