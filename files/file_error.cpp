/*
 * Turns each kind of file failure into one finished message and returns it as a FileError, leaving
 * the throw to the caller. Names go through quoted() and owners through ownerText(), so both
 * appear the same way in every message. No state is kept between calls.
 */
#include "files/file_error.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "text/escape.h"

namespace sudoku {

namespace {
std::string quoted(const std::string& name) { return "'" + escapedText(name) + "'"; }

// "user bob (uid 1001)", or "uid 1001" for a number without a name.
std::string ownerText(unsigned owner) {
  // The strings of `entry` lie in `buffer`, so pw_name must be copied into the result before this
  // function returns.
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[1024];
  const std::string number = "uid " + std::to_string(owner);
  // An unknown user gives 0 with `found` null; a failed lookup, or an entry too long for the
  // buffer, gives an error number. Either way the bare number serves, for example "uid 1001".
  if (::getpwuid_r(static_cast<uid_t>(owner), &entry, buffer, sizeof buffer, &found) != 0 ||
      found == nullptr) {
    return number;
  }
  return "user " + escapedText(found->pw_name) + " (" + number + ")";
}
}  // namespace

// The number comes as an argument because building the text may itself change errno.
FileError FileError::cannotOpen(const std::string& name, int errorNumber) {
  return FileError("cannot open " + quoted(name) + ": " + std::strerror(errorNumber));
}

FileError FileError::cannotWrite(const std::string& name, int errorNumber) {
  return FileError("cannot write " + quoted(name) + ": " + std::strerror(errorNumber));
}

FileError FileError::cannotRead(const std::string& name, int errorNumber) {
  return FileError("cannot read " + quoted(name) + ": " + std::strerror(errorNumber));
}

FileError FileError::notRegular(const std::string& name, unsigned mode) {
  // The tests look only at the file type bits, so permissions may stay in `mode`: 010644 gives "a
  // FIFO". A regular file would fall through to the last text, so callers rule it out first.
  const char* kind = S_ISFIFO(mode)                   ? "a FIFO"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                     : S_ISSOCK(mode)                 ? "a socket"
                     : S_ISDIR(mode)                  ? "a directory"
                     : S_ISLNK(mode)                  ? "a symbolic link"
                                                      : "of an unknown kind";
  return FileError("cannot open " + quoted(name) + ": it is " + kind + ", not a regular file");
}

FileError FileError::hardLink(const std::string& name, uint64_t links) {
  // The suggested copy has an inode of its own, and mv puts it over this name only; the other
  // names keep the old file.
  return FileError("cannot write " + quoted(name) + ": it has " + std::to_string(links) +
                   " names (hard links), and a change would reach the file under every name; "
                   "make it a file of its own (cp " +
                   quoted(name) + " x && mv x " + quoted(name) + ") or move it away");
}

// Folder::openChecked compares device and inode while a writer is open, and size and change time
// as well once none is.
FileError FileError::replaced(const std::string& name) {
  return FileError("cannot read " + quoted(name) +
                   ": it is no longer the file the batch wrote there (another file has taken "
                   "its name)");
}

FileError FileError::pastEnd(const std::string& name) {
  return FileError(quoted(name) + ": input past end of file");
}

FileError FileError::othersFile(const std::string& name, unsigned owner, bool reading, bool link) {
  // `link` plays no part when writing.
  if (!reading) {
    return FileError("cannot write " + quoted(name) + ": it belongs to " + ownerText(owner) +
                     ", and the batch writes only into files of its own; have it removed, or "
                     "run the batch in a folder of your own");
  }
  return FileError("cannot read " + quoted(name) + ": " +
                   (link ? "it is a symbolic link of " : "it belongs to ") + ownerText(owner) +
                   ", in a folder that others can write, and the batch reads only your own "
                   "files there; to read it all the same: " +
                   kTrustOthersVariable + "=1 sudoku-batch");
}

FileError FileError::changedWhileRead(const std::string& name) {
  return FileError(quoted(name) + ": it changed while it was read");
}

}  // namespace sudoku
