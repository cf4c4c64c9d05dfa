// The one error type of every file failure: a call on a file that fails, or
// a file that is not of the kind, the owner or the content the call needs. It
// names the file and the reason. main prints it, restores the terminal and
// exits with status 2. Names are shown with their invisible bytes escaped.
// What the user asked for and the program declines is a Refusal instead.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace sudoku {

/// The environment variable that lets the batch read files of other users in
/// a folder that others can write (any value but empty or "0").
constexpr const char* kTrustOthersVariable = "SUDOKU_BATCH_TRUST_OTHERS";

class FileError : public std::runtime_error {
 public:
  /// A complete message, for example "'mypuzzles.txt': input past end of file".
  explicit FileError(const std::string& message) : std::runtime_error(message) {}

  /// "cannot open 'name': <strerror(errorNumber)>".
  static FileError cannotOpen(const std::string& name, int errorNumber);
  /// "cannot write 'name': <strerror(errorNumber)>".
  static FileError cannotWrite(const std::string& name, int errorNumber);
  /// "cannot read 'name': <strerror(errorNumber)>".
  static FileError cannotRead(const std::string& name, int errorNumber);
  /// "'name': input past end of file".
  static FileError pastEnd(const std::string& name);
  /// "cannot open 'name': it is a FIFO, not a regular file" (or a device, a
  /// socket), for a file of the wrong kind of the given st_mode.
  static FileError notRegular(const std::string& name, unsigned mode);
  /// "cannot write 'name': it has N names (hard links) ...", for a file that
  /// a change in place would change under its other names too.
  static FileError hardLink(const std::string& name, uint64_t links);
  /// "cannot read 'name': another file has taken its name ...", for one of
  /// the program's own files that is no longer the file it wrote.
  static FileError replaced(const std::string& name);
  /// For a file that another user owns where the batch would write into it
  /// ("cannot write 'name': it belongs to user bob (uid 1001) ..."), or,
  /// with `reading`, read it in a folder that others can write, where
  /// `link` tells that the name is a symbolic link of theirs.
  static FileError othersFile(const std::string& name, unsigned owner, bool reading = false,
                              bool link = false);
  /// "'name': it changed while it was read", for a file whose second reading
  /// does not find what the first found.
  static FileError changedWhileRead(const std::string& name);
};

}  // namespace sudoku
