// Bringing a puzzle file of any usual layout into a new batch (`--new`).
//
// The batch itself keeps only 81-digit lines; published collections come as
// dotted one-liners, CSV files with a solution column, grids of nine rows with
// frames and titles, in UTF-8 with a byte-order mark or in UTF-16. This reads
// such a file as it is, finds its layout (collection/puzzle_layouts.h), and
// writes a collection the batch takes unchanged (one 81-digit line per
// puzzle, "0" for an empty cell, in the file's order, each puzzle once and
// the last repeated as the end marker, as the batch's preparation leaves it)
// with a control file for a new batch. The user's file is only read, twice,
// in pieces; standard input that cannot be read again (a pipe) is copied
// into a scratch file of the folder as it is read. Memory stays bounded
// whatever the size of the file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "collection/puzzle_layouts.h"
#include "collection/puzzle_verdicts.h"
#include "control/control_file.h"
#include "files/stop_cleanup.h"

namespace sudoku {

class DiskFolder;
class Folder;

struct NewBatchRequest {
  std::string source;  ///< the user's file, as given
  std::string name;    ///< collection name ("mine.txt" names "mine"); "" for the source's base name
  std::string
      outputName;  ///< output name ("x.txt" names "x", "solx.txt" too); "" for the collection name
  bool force = false;  ///< replace an existing collection or control file
  int threads = 0;     ///< threads that judge the puzzles; 0: one per processor thread
  /// The program as the commands of its messages name it (shell-quoted).
  std::string program = "sudoku-batch";
};

/// Why a collection or output name cannot make a batch, or "" when it can.
/// The batch would refuse it, or its files would land on each other.
std::string refusedBatchNames(const std::string& collectionName, const std::string& outputName);

struct NewBatch {
  std::string collectionName;
  std::string outputName;
  ImportedPuzzles imported;
  /// Which puzzles break the rules, have no solution or several.
  PuzzleVerdicts verdicts;
};

/// The bytes of the user's file, which may be read again from their start.
class SourceStream : public ByteStream {
 public:
  /// False for bytes that can be read only once (a pipe).
  virtual bool rereadable() const { return true; }
  /// Back to the first byte, for a rereadable stream.
  virtual void rewind() = 0;
};

/// Whether `name` is a regular file that starts with the mark of a sources
/// file that --new wrote (kSourcesMark).
bool isSourcesFile(Folder& folder, const std::string& name);

/// `bytes` as a source; one that is not `rereadable` stands for a pipe.
std::unique_ptr<SourceStream> bytesSource(std::string bytes, bool rereadable = true);

/// The user's file of a new batch, as createNewBatch meets it: its bytes,
/// opened when they are needed (a FileError when they cannot be), and
/// whether a file of the batch folder is that file (which --new must not
/// write over or leave to be deleted).
struct NewBatchSource {
  std::function<std::unique_ptr<SourceStream>()> open;
  std::function<bool(const std::string& name)> isInFolder;
};

/// Gives the puzzles of a new batch, in the order of the file, to a sink,
/// each with its line and its id there.
using PuzzleProducer = std::function<void(const PuzzleIdSink& sink)>;

/// request.source on disk, or standard input for "-" and "/dev/stdin",
/// compared with the files of `folder`.
NewBatchSource diskSource(const DiskFolder& folder, const NewBatchRequest& request);

/// Reads `source` and writes `<name>.txt` and the control file into
/// `folder`. Throws FileError when the source cannot be read, and Refusal
/// when it holds no puzzle, a name is refused, a file would be replaced
/// without `force`, or another batch holds the folder's lock (see
/// FolderLock); in those cases nothing is written.
NewBatch createNewBatch(Folder& folder, StopCleanup& stops, const NewBatchRequest& request,
                        const NewBatchSource& source);

/// Puts the collection of the puzzles that `puzzles` gives, its sources file
/// (sourcesFileName: where each line of the collection comes from in the
/// user's file) and the control file of `batch` into `folder`, and counts
/// the repeats in batch.imported.repeated. The pair changes as one step for
/// any later start: both files are written beside their places and put on
/// the disk, then the new control file takes its place, then the collection,
/// which bears the temporary's mark until it is there, and last the sources,
/// marked so too. Whatever interrupts it leaves the old batch, or the new one
/// (its collection or its sources perhaps still beside their places, which
/// finishStoppedNewBatch puts there), and no temporary after a stop
/// (`stopCleanup` removes it).
void writeNewBatch(Folder& folder, StopCleanup& stopCleanup, NewBatch& batch,
                   const PuzzleProducer& puzzles);

/// The first step of every start, on the control file `control` just read:
/// finishes a writeNewBatch that a kill or a power cut stopped between its
/// two renames by putting the marked new collection in place; a marked
/// collection left by one stopped before the control file's rename is
/// removed. The marked sources are put in place after the collection, or
/// removed with it. True when it put a collection in place.
bool finishStoppedNewBatch(Folder& folder, const ControlLines& control);

/// What createNewBatch did, for the user: puzzles found, lines skipped and why,
/// the files written and the command to run next.
std::string describeNewBatch(const NewBatch& batch, const std::string& source,
                             const std::string& program = "sudoku-batch");

}  // namespace sudoku
