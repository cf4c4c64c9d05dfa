// The program's arguments. With none it runs the batch of the current folder;
// the options below are the only others, and any other argument is an error.
//
//   -h, --help       usage text (wins over any argument after it)
//   --version        the version (likewise)
//   --new FILE       a new batch from FILE in any usual layout (see import.h);
//                    "-" or /dev/stdin reads standard input and needs --name
//     --name NAME      collection name (default: FILE's base name)
//     --output NAME    output name (default: the collection name)
//     --force          replace an existing collection or control file
//     --run            start the batch right away
//   --jobs N, -j N   solve up to N puzzles at once (1 to 1024; default: one
//                    per processor thread; also --jobs=N and -jN); the files
//                    are the same for any N
//   --shards N DIR   split the folder's batch into N batch folders in DIR
//   --merge DIR      merge the ended shards of DIR into one result file
//     --force          replace a merged result file that is there
//   --csv [FILE]     the result file FILE (default: the one the folder's
//                    control file names) as CSV on standard output
//     --solutions      only the solutions, a line per puzzle of the user's file
//     --counters       the counters of each puzzle's report as well
#pragma once

#include <string>

#include "collection/import.h"

namespace sudoku {

struct CommandLine {
  enum class Action { Batch, Help, Version, NewBatch, Shards, Merge, Csv };
  Action action = Action::Batch;
  NewBatchRequest newBatch;
  /// With --new: run the batch once it is written.
  bool runAfterNew = false;
  /// --shards: how many; --shards and --merge: the shards' folder.
  int shards = 0;
  std::string shardFolder;
  /// --csv: the result file given, "" for the folder's own; --solutions.
  std::string csvFile;
  bool solutionsOnly = false;
  bool counters = false;
  /// Puzzles solved at once; 0 until --jobs sets it (the caller's default).
  int jobs = 0;
  /// Why the arguments are refused; "" when they are fine.
  std::string error;
  /// The program as it was started, for the commands that messages propose:
  /// see programAsStarted.
  std::string program = "sudoku-batch";
  /// The same for commands that may run on other machines (the shards'):
  /// see programElsewhere.
  std::string programElsewhere = "sudoku-batch";
};

/// `argv0` as a word to type in this folder or in one made here: a name
/// found on the PATH (no slash) as it is, a relative path made absolute (the
/// commands proposed may change folder first), shell-quoted;
/// "sudoku-batch" when there is none.
std::string programAsStarted(const char* argv0);

/// `argv0` as a word for a command that may run on another machine or in
/// another folder: an absolute path as it is (shell-quoted), else
/// "sudoku-batch", the name the program is installed by.
std::string programElsewhere(const char* argv0);

CommandLine parseCommandLine(int argc, const char* const* argv);

}  // namespace sudoku
