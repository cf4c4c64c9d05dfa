// The names of every file the program reads, writes, replaces or deletes in
// the batch folder, in one table. The batch builds its names from these
// functions only, so a check of reserved names sees exactly what is written.
//
// The control file names the collection (line 1) and the output (line 3);
// everything else follows from those two and the report number (the names
// of the reports in report_names.h).
#pragma once

#include <string>
#include <string_view>

#include "files/files.h"
#include "names/report_names.h"

namespace sudoku {

/// The control file: the batch's position, rewritten twice per puzzle.
constexpr const char* kControlFileName = "contsusc.txt";
/// A copy of the control lines as the batch last put them on stable
/// storage, kept while a batch runs so that a control file that a power cut
/// left empty or cut short can be restored. Made as a temporary (marked), so
/// that a later start tells it from a user's file of that name.
constexpr const char* kControlCopyFileName = "contsusc.txt.copy";
/// The work file: the puzzle's rows as the loader last wrote them.
constexpr const char* kWorkFileName = "test.txt";
/// The buffer file of the collection's preparation.
constexpr const char* kBufferFileName = "buffer.txt";
/// With the output name kNoPrintOutput, every solution report goes to this
/// one file, which the end of the batch deletes.
constexpr const char* kNoPrintFileName = "noprint.txt";
constexpr const char* kNoPrintOutput = "not";

/// The temporary beside `name` that a replace writes first and renames over it.
inline std::string temporaryFileName(std::string_view name) {
  return Folder::temporaryName(std::string(name));
}

/// "<collection>.txt", the collection named on control line 1.
inline std::string collectionFileName(std::string_view collection) {
  return std::string(collection) + ".txt";
}

/// "<collection>.bak", the user's version of the collection before preparation.
inline std::string backupFileName(std::string_view collection) {
  return std::string(collection) + ".bak";
}

/// The preparation's two versions of the collection, used in turn (1 or 2).
inline std::string collectionVersionFileName(std::string_view collection, int version) {
  return collectionFileName(collection) + "." + std::to_string(version) + kTemporarySuffix;
}

/// A scratch file of --new beside the new collection, `what` telling which:
/// "<collection>.txt.<what>.tmp".
inline std::string newBatchScratchFileName(std::string_view collection, std::string_view what) {
  return collectionFileName(collection) + "." + std::string(what) + kTemporarySuffix;
}

/// "<collection>.sources.csv", written by --new beside the collection: for
/// each line of the collection, the puzzle, its line in the user's file, its
/// number among the file's puzzles and its id there, after a first line
/// that marks the file as the program's own (kSourcesMark and the number of
/// puzzles the file held) and a header row.
inline std::string sourcesFileName(std::string_view collection) {
  return std::string(collection) + ".sources.csv";
}
constexpr std::string_view kSourcesMark = "#sudoku-batch sources ";
constexpr std::string_view kSourcesHeader = "puzzle,source_line,source_puzzle,source_id";

/// A backup already there set aside, `version` 1, 2, ...: "<name>.1".
inline std::string setAsideFileName(std::string_view name, int version) {
  return std::string(name) + "." + std::to_string(version);
}

/// "sol<output>.txt", the result file with one record per puzzle.
inline std::string resultFileName(std::string_view output) {
  return "sol" + std::string(output) + ".txt";
}

/// The output whose result file is `name` ("solx.txt" gives "x"), or "" when
/// `name` is no result file's name.
inline std::string outputOfResultFile(std::string_view name) {
  if (name.size() <= 7 || !name.starts_with("sol") || !name.ends_with(".txt")) return "";
  return std::string(name.substr(3, name.size() - 7));
}

}  // namespace sudoku
