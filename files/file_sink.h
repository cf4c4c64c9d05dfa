// FileSink: the writes that solving a puzzle makes, and nothing else.
//
// A puzzle leaves its report, written anew, and its record, appended to the
// result file; the solve path needs no other file call. Every Folder
// (files/files.h) is a sink for its own files; RecordingSink
// (files/recording_sink.h) is one for a worker solving ahead, which keeps
// what is written for the batch thread to put in place.
//
// Rules every implementation keeps:
// - Failures throw FileError naming the file and the reason.
// - A file opened anew loses its old content; one opened to append keeps it
//   and gets every write at its end. Both are created when missing.
// - Their Files are written front to back (File::append, then close); a
//   sink need not give them more.
// - A sink and its Files are used from one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "files/file.h"

namespace sudoku {

class FileSink {
 public:
  virtual ~FileSink() = default;

  /// Opens `name` to be written anew; created when missing.
  virtual std::unique_ptr<File> openNew(const std::string& name) = 0;
  /// Opens `name` for appending; created when missing.
  virtual std::unique_ptr<File> openAppending(const std::string& name) = 0;

  /// Text writers over the two: `name` written anew, or appended to.
  TextWriter create(const std::string& name) { return TextWriter(openNew(name)); }
  TextWriter append(const std::string& name) { return TextWriter(openAppending(name)); }
};

}  // namespace sudoku
