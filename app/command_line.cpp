/*
 * Turns the argument vector into one CommandLine value, driven by a constant table of option
 * entries. The parser looks each argument up in the table, reads a value if the entry wants one,
 * and lets the entry's function store it. Checks that depend on the whole line, such as which
 * options go together, wait until the loop has ended, so options may come before the mode they
 * belong to. The first refusal fills the error text and returns at once, with the other fields as
 * far as they had got, so a caller has to look at the error before the action.
 */
#include "app/command_line.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "text/escape.h"

namespace sudoku {

namespace {

using Action = CommandLine::Action;

// Help and Version are left out because they end the parsing before goesWith is looked at. Batch
// is in, so --jobs also fits a plain run; the mask is 1 + 8 + 16 + 32 + 64 = 121.
constexpr unsigned kEveryMode = modeBit(Action::Batch) | modeBit(Action::NewBatch) |
                                modeBit(Action::Shards) | modeBit(Action::Merge) |
                                modeBit(Action::Csv);
constexpr std::string_view kNewOnly = "--name, --output and --run go with --new FILE";

// Fields left out keep the defaults of OptionEntry. An entry that starts no mode needs both
// goesWith and misplaced: with goesWith 0 it would be refused in every mode, and an empty
// misplaced would leave the error empty, which reads as success. A Folder entry needs operandInto,
// which the parser follows without a null test. The order counts too, since the checks after the
// loop report the first misfit in table order.
constexpr std::array kOptions{
    OptionEntry{.name = "--help",
                .alias = "-h",
                .starts = Action::Help,
                .help = "print the usage text and exit (wins over any argument after it)"},
    OptionEntry{.name = "--version",
                .starts = Action::Version,
                .help = "print the version and exit (likewise)"},
    OptionEntry{.name = "--new",
                .argument = "FILE",
                .starts = Action::NewBatch,
                .value = OptionValue::Word,
                .group = "--new",
                .take = [](CommandLine& line, const std::string& text,
                           int) { line.newBatch.source = text; },
                .help = "write a new batch from FILE in any usual layout; - reads standard input"},
    OptionEntry{
        .name = "--shards",
        .argument = "N DIR",
        .starts = Action::Shards,
        .value = OptionValue::Count,
        .operand = OptionOperand::Folder,
        .group = "--shards or --merge",
        .take = [](CommandLine& line, const std::string&, int count) { line.shards = count; },
        .operandInto = &CommandLine::shardFolder,
        .help = "split the folder's batch into N batch folders in DIR"},
    OptionEntry{.name = "--merge",
                .argument = "DIR",
                .starts = Action::Merge,
                .operand = OptionOperand::Folder,
                .group = "--shards or --merge",
                .operandInto = &CommandLine::shardFolder,
                .help = "merge the ended shards of DIR into one result file"},
    OptionEntry{.name = "--csv",
                .argument = "[RESULT_FILE]",
                .starts = Action::Csv,
                .operand = OptionOperand::OptionalFile,
                .group = "--csv",
                .clashesWithAll = "--new, --shards or --merge",
                .operandInto = &CommandLine::csvFile,
                .help = "write a result file (default: the folder's) as CSV on standard output"},
    OptionEntry{
        .name = "--solutions",
        .goesWith = modeBit(Action::Csv),
        .misplaced = "--solutions goes with --csv",
        .excludes = "--counters",
        .take = [](CommandLine& line, const std::string&, int) { line.solutionsOnly = true; },
        .help = "with --csv: only the solutions, a line per puzzle of the user's file"},
    OptionEntry{.name = "--counters",
                .goesWith = modeBit(Action::Csv),
                .misplaced = "--counters goes with --csv",
                .take = [](CommandLine& line, const std::string&, int) { line.counters = true; },
                .help = "with --csv: the counters of each puzzle's report as well"},
    OptionEntry{
        .name = "--name",
        .argument = "NAME",
        .goesWith = modeBit(Action::NewBatch),
        .value = OptionValue::Word,
        .misplaced = kNewOnly,
        .take = [](CommandLine& line, const std::string& text, int) { line.newBatch.name = text; },
        .help = "with --new: the collection's name (default: FILE's base name)"},
    OptionEntry{.name = "--output",
                .argument = "NAME",
                .goesWith = modeBit(Action::NewBatch),
                .value = OptionValue::Word,
                .misplaced = kNewOnly,
                .take = [](CommandLine& line, const std::string& text,
                           int) { line.newBatch.outputName = text; },
                .help = "with --new: the output name (default: the collection's name)"},
    OptionEntry{.name = "--force",
                .goesWith = modeBit(Action::NewBatch) | modeBit(Action::Merge),
                .misplaced = "--force goes with --new FILE or --merge DIR",
                .take = [](CommandLine& line, const std::string&, int) { line.force = true; },
                .help = "replace an existing batch (--new) or merged result file (--merge)"},
    OptionEntry{.name = "--run",
                .goesWith = modeBit(Action::NewBatch),
                .misplaced = kNewOnly,
                .take = [](CommandLine& line, const std::string&, int) { line.runAfterNew = true; },
                .help = "with --new: start the batch right away"},
    OptionEntry{.name = "--jobs",
                .alias = "-j",
                .argument = "N",
                .goesWith = kEveryMode,
                .value = OptionValue::Count,
                .joinsValue = true,
                .take = [](CommandLine& line, const std::string&, int count) { line.jobs = count; },
                .help = "solve up to N puzzles at once (1 to 1024; also --jobs=N and -jN)"},
};

/// A whole number of 1 to 1024, else 0.
int countUpTo1024(const std::string& text) {
  // Asking for a first digit of 1 to 9 shuts out the signs, spaces and leading zeros that strtol
  // would accept. At most four characters keeps the number to 9999, so neither strtol nor the cast
  // to int can overflow.
  if (text.empty() || text[0] < '1' || text[0] > '9' || text.size() > 4) return 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The end pointer catches trailing characters: "12a" stops at the a and gives 0. "1024" passes,
  // "1025" gives 0.
  return *end == '\0' && value <= 1024 ? static_cast<int>(value) : 0;
}

/// The entry `argument` names, with the value joined to it (--jobs=4, -j4)
/// in `joined`; nullptr for an argument that names none.
const OptionEntry* optionNamed(std::string_view argument, std::string& joined, bool& isJoined) {
  // Exact spellings are tried over the whole table first, so a bare -j is found here and takes the
  // next argument, instead of matching below as -j with an empty joined value.
  for (const OptionEntry& option : kOptions) {
    if (argument == option.name || (!option.alias.empty() && argument == option.alias)) {
      isJoined = false;
      return &option;
    }
  }
  for (const OptionEntry& option : kOptions) {
    if (!option.joinsValue) continue;
    const std::string equals = std::string(option.name) + "=";
    // "--jobs=" matches with an empty value and still counts as joined, so the parser refuses the
    // empty count and does not take the next argument for it.
    if (argument.starts_with(equals)) {
      joined = std::string(argument.substr(equals.size()));
      isJoined = true;
      return &option;
    }
    // Whatever follows the alias is the value, digits or not: -jobs yields "obs", which the count
    // check then refuses.
    if (!option.alias.empty() && argument.starts_with(option.alias)) {
      joined = std::string(argument.substr(option.alias.size()));
      isJoined = true;
      return &option;
    }
  }
  return nullptr;
}

/// The entry of the option that starts `mode`.
const OptionEntry& modeOption(Action mode) {
  for (const OptionEntry& option : kOptions) {
    if (option.starts == mode) return option;
  }
  // Not reached for a chosen mode, as each action but Batch has an entry that starts it; it only
  // gives the function a value on every path.
  return kOptions.front();
}

/// Why `option`, which starts a mode, cannot follow the mode already chosen.
std::string clash(const OptionEntry& option, Action chosen) {
  const OptionEntry& other = modeOption(chosen);
  // Comparing addresses is enough, since both references point into kOptions.
  if (&other == &option) return std::string(option.name) + " is given twice";
  // Two modes of one group: the one already chosen is named, not the group.
  if (other.group == option.group) {
    return std::string(option.name) + " does not go with " + std::string(other.name);
  }
  // With --merge chosen, --new is told it "does not go with --shards or --merge", the other's
  // group. --csv brings its own list and names that whichever mode came first.
  return std::string(option.name) + " does not go with " +
         std::string(option.clashesWithAll.empty() ? other.group : option.clashesWithAll);
}

// A lone "-" is no operand, so standard input can be named only as the value of an option that
// takes a word, as in --new -.
bool isOperand(std::string_view argument) { return !argument.empty() && argument[0] != '-'; }

}  // namespace

// The span views an array with static storage, so it stays valid for the whole run.
std::span<const OptionEntry> optionTable() { return kOptions; }

std::string programAsStarted(const char* argv0) {
  if (argv0 == nullptr || *argv0 == '\0') return "sudoku-batch";
  std::filesystem::path program(argv0);
  // Only a relative path with a slash depends on the current folder. Started as ./bin/x in
  // /home/u, it becomes /home/u/bin/x.
  if (std::string_view(argv0).find('/') != std::string_view::npos && program.is_relative()) {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    // If the current folder cannot be read, the relative path is kept as it was given.
    if (!error) program = (here / program).lexically_normal();
  }
  return shellWord(program.string());
}

std::string programElsewhere(const char* argv0) {
  // An empty argv0 ends up here as well, its first character being the terminating zero.
  if (argv0 == nullptr || argv0[0] != '/') return "sudoku-batch";
  return shellWord(argv0);
}

CommandLine parseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  if (argc > 0) {
    line.program = programAsStarted(argv[0]);
    line.programElsewhere = programElsewhere(argv[0]);
  }
  line.newBatch.program = line.program;
  // Runs parallel to kOptions: given[i] tells whether entry i was seen.
  std::array<bool, kOptions.size()> given{};
  const OptionEntry* mode = nullptr;  // the option that chose the mode, if any
  // An empty word, most often an unset shell variable, names nothing: it is
  // refused rather than taken for the default (once the options fit).
  const OptionEntry* emptyWord = nullptr;
  for (int k = 1; k < argc; ++k) {
    const std::string_view argument = argv[k];
    std::string text;
    bool isJoined = false;
    const OptionEntry* option = optionNamed(argument, text, isJoined);
    if (option == nullptr) {
      // The word a mode works on comes here or after other options:
      // --merge --force DIR, --csv -j4 FILE.
      if (mode != nullptr && mode->operandInto != nullptr && (line.*mode->operandInto).empty() &&
          isOperand(argument)) {
        line.*mode->operandInto = std::string(argument);
        continue;
      }
      line.error = "unknown argument '" + escapedText(argument) + "'";
      // A file name alone: most likely the puzzles to make a batch of.
      if (!argument.starts_with("-") && line.action == Action::Batch) {
        line.error += "; to make a batch from a puzzle file: " + line.program + " --new " +
                      shellWord(argument);
      }
      return line;
    }
    // As with most programs, asking for help or the version wins over the
    // other arguments (but not over one already refused).
    if (option->starts == Action::Help || option->starts == Action::Version) {
      line.action = option->starts;
      return line;
    }
    // Batch doubles as "no mode": no entry starts it, so an action other than Batch means that a
    // mode was chosen earlier.
    const bool startsMode = option->starts != Action::Batch;
    if (startsMode && line.action != Action::Batch) {
      line.error = clash(*option, line.action);
      return line;
    }
    // The next argument is taken even if it starts with a dash, and stepping k keeps it from being
    // parsed as an option.
    if (option->value != OptionValue::None && !isJoined) {
      if (k + 1 >= argc) {
        line.error = std::string(argument) + " needs a value";
        return line;
      }
      text = argv[++k];
    }
    int count = 0;
    if (option->value == OptionValue::Count) {
      count = countUpTo1024(text);
      // 0 can stand for failure because it is outside the accepted range.
      if (count == 0) {
        line.error = std::string(option->name) + " needs a whole number from 1 to 1024, not '" +
                     escapedText(text) + "'";
        return line;
      }
    }
    if (option->value == OptionValue::Word && text.empty() && emptyWord == nullptr) {
      emptyWord = option;
    }
    // Options that start no mode may be repeated, and the last value wins: -j2 -j4 leaves 4.
    // Entries such as --merge have nothing to store here.
    if (option->take != nullptr) option->take(line, text, count);
    given[static_cast<size_t>(option - kOptions.data())] = true;
    if (startsMode) {
      line.action = option->starts;
      mode = option;
      // An empty word is consumed here too and leaves the folder empty, so --merge "" ends in
      // "needs a value" below and not in an unknown argument.
      if (option->operand == OptionOperand::Folder && k + 1 < argc && argv[k + 1][0] != '-') {
        line.*option->operandInto = argv[++k];
      }
    }
  }
  // Checked only after the loop, because the folder may come after other options. --csv passes
  // without its file, its operand being optional.
  if (mode != nullptr && mode->operand == OptionOperand::Folder &&
      (line.*mode->operandInto).empty()) {
    line.error = std::string(mode->name) + " needs a value";
    return line;
  }
  for (size_t i = 0; i < kOptions.size(); ++i) {
    const OptionEntry& option = kOptions[i];
    // Entries that start a mode have goesWith 0 and would fail the next test; their conflicts were
    // settled in the loop.
    if (!given[i] || option.starts != Action::Batch) continue;
    // --force has the bits 8 + 32 = 40; with --csv, whose bit is 64, nothing overlaps and it is
    // refused.
    if ((option.goesWith & modeBit(line.action)) == 0) {
      line.error = std::string(option.misplaced);
      return line;
    }
    // One side of a pair is enough to name the other, as every option given passes through the
    // outer loop: --solutions excludes --counters, whichever was typed first.
    for (size_t j = 0; j < kOptions.size() && !option.excludes.empty(); ++j) {
      if (given[j] && kOptions[j].name == option.excludes) {
        line.error = std::string(option.name) + " and " + std::string(option.excludes) +
                     " do not go together";
        return line;
      }
    }
  }
  // Comes last so that a missing folder or a misplaced option is reported first. For --name "" the
  // text is "--name needs a NAME, not an empty word".
  if (emptyWord != nullptr) {
    line.error = std::string(emptyWord->name) + " needs a " + std::string(emptyWord->argument) +
                 ", not an empty word";
  }
  return line;
}

}  // namespace sudoku
