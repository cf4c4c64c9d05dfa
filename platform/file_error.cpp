/*
 * Builds the messages of FileError, putting the file name in single quotes before the reason.
 * Where an errno value is taken, strerror supplies the reason, so callers must save errno before
 * cleanup calls can change it.
 */
#include "platform/file_error.h"

#include <cstring>

namespace sudoku {

FileError FileError::cannotOpen(const std::string& name, int errorNumber) {
  return FileError("cannot open '" + name + "': " + std::strerror(errorNumber));
}

FileError FileError::cannotWrite(const std::string& name, int errorNumber) {
  return FileError("cannot write '" + name + "': " + std::strerror(errorNumber));
}

FileError FileError::cannotRead(const std::string& name, int errorNumber) {
  return FileError("cannot read '" + name + "': " + std::strerror(errorNumber));
}

FileError FileError::pastEnd(const std::string& name) {
  return FileError("'" + name + "': input past end of file");
}

FileError FileError::invalid(const std::string& name, const std::string& reason) {
  return FileError("'" + name + "': " + reason);
}

}  // namespace sudoku
