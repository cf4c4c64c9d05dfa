// The program's arguments. With none it runs the batch of the current folder;
// the options of optionTable() are the only others, and any other argument is
// an error. The table is the one list of them: the parsing, the checks of
// which options go together, and the tests that hold --help, the manual and
// the bash completion to it all read it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "collection/import.h"

namespace sudoku {

struct CommandLine {
  enum class Action { Batch, Help, Version, NewBatch, Shards, Merge, Csv };
  Action action = Action::Batch;
  /// --new FILE, --name, --output and the program's word; `force` is apart.
  NewBatchRequest newBatch;
  /// --force: --new replaces an existing batch, --merge its result file.
  bool force = false;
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

/// What an option takes as its value.
enum class OptionValue {
  None,   ///< nothing: a switch
  Word,   ///< the next argument, whatever it is (--new -, --name NAME)
  Count,  ///< a whole number of 1 to 1024, next or joined (--jobs=4, -j4)
};

/// The word a mode works on after its value, as --shards N DIR has DIR.
enum class OptionOperand {
  None,
  Folder,        ///< needed: the next argument unless it is an option, else a later one
  OptionalFile,  ///< may be left out: a later argument that is not an option
};

/// One option: how it is spelt and parsed, which modes it starts or goes
/// with, and what it does.
struct OptionEntry {
  std::string_view name = "";   ///< "--jobs"
  std::string_view alias = "";  ///< "-j", or "" when it has none
  std::string_view argument =
      "";  ///< as --help and the manual write it: "N", "N DIR", "[RESULT_FILE]"
  /// The mode the option starts (Help and Version end the parsing at once);
  /// Batch for one that only changes how a mode runs.
  CommandLine::Action starts = CommandLine::Action::Batch;
  /// The modes an option that starts none goes with (bits of modeBit).
  unsigned goesWith = 0;
  OptionValue value = OptionValue::None;
  OptionOperand operand = OptionOperand::None;
  /// The value may also be joined to the option, as make and ninja take
  /// theirs: --jobs=4, -j4.
  bool joinsValue = false;
  /// For a mode: how a clash names it ("--shards or --merge"), and, when it
  /// names every other mode whichever it meets, that list.
  std::string_view group = "";
  std::string_view clashesWithAll = "";
  /// For one that starts no mode: the refusal outside its modes, and the
  /// option it does not go together with.
  std::string_view misplaced = "";
  std::string_view excludes = "";
  /// Stores the value (the count's number in `count`) or sets the switch.
  void (*take)(CommandLine& line, const std::string& text, int count) = nullptr;
  /// Where the operand goes.
  std::string CommandLine::*operandInto = nullptr;
  std::string_view help = "";  ///< what it does, in a line
};

constexpr unsigned modeBit(CommandLine::Action action) {
  return 1u << static_cast<unsigned>(action);
}

/// Every option, in the order the checks after the parsing take them.
std::span<const OptionEntry> optionTable();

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
