#include "app/command_line.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/escape.h"

namespace sudoku {

namespace {

/// A whole number of 1 to 1024, else 0.
int countUpTo1024(const std::string& text) {
  if (text.empty() || text[0] < '1' || text[0] > '9' || text.size() > 4) return 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  return *end == '\0' && value <= 1024 ? static_cast<int>(value) : 0;
}

}  // namespace

std::string programAsStarted(const char* argv0) {
  if (argv0 == nullptr || *argv0 == '\0') return "sudoku-batch";
  std::filesystem::path program(argv0);
  if (std::string_view(argv0).find('/') != std::string_view::npos && program.is_relative()) {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    if (!error) program = (here / program).lexically_normal();
  }
  return shellWord(program.string());
}

std::string programElsewhere(const char* argv0) {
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
  bool newOnly = false;      // an option that only --new takes was given
  std::string folderWanted;  // --shards or --merge, until its folder comes
  for (int k = 1; k < argc; ++k) {
    std::string_view argument = argv[k];
    auto value = [&](std::string& into) {
      if (k + 1 >= argc) {
        line.error = std::string(argument) + " needs a value";
        return false;
      }
      into = argv[++k];
      return true;
    };
    // As with most programs, asking for help or the version wins over the
    // other arguments (but not over one already refused).
    if (argument == "-h" || argument == "--help") {
      line.action = CommandLine::Action::Help;
      return line;
    } else if (argument == "--version") {
      line.action = CommandLine::Action::Version;
      return line;
    } else if (argument == "--new") {
      if (line.action != CommandLine::Action::Batch) {
        line.error = line.action == CommandLine::Action::NewBatch ? "--new is given twice"
                     : line.action == CommandLine::Action::Csv
                         ? "--new does not go with --csv"
                         : "--new does not go with --shards or --merge";
        return line;
      }
      line.action = CommandLine::Action::NewBatch;
      if (!value(line.newBatch.source)) return line;
    } else if (argument == "--shards" || argument == "--merge") {
      if (line.action != CommandLine::Action::Batch) {
        line.error = std::string(argument) + " does not go with " +
                     (line.action == CommandLine::Action::NewBatch ? "--new"
                      : line.action == CommandLine::Action::Csv    ? "--csv"
                                                                   : "--shards or --merge");
        return line;
      }
      if (argument == "--shards") {
        std::string text;
        if (!value(text)) return line;
        line.shards = countUpTo1024(text);
        if (line.shards == 0) {
          line.error = "--shards needs a whole number from 1 to 1024, not '" + text + "'";
          return line;
        }
      }
      line.action =
          argument == "--shards" ? CommandLine::Action::Shards : CommandLine::Action::Merge;
      // The folder follows, here or after the options: --merge --force DIR.
      folderWanted = argument;
      if (k + 1 < argc && argv[k + 1][0] != '-') line.shardFolder = argv[++k];
    } else if (argument == "--csv") {
      if (line.action != CommandLine::Action::Batch) {
        line.error = line.action == CommandLine::Action::Csv
                         ? "--csv is given twice"
                         : "--csv does not go with --new, --shards or --merge";
        return line;
      }
      line.action = CommandLine::Action::Csv;
    } else if (argument == "--solutions") {
      line.solutionsOnly = true;
    } else if (argument == "--counters") {
      line.counters = true;
    } else if (argument == "--name") {
      newOnly = true;
      if (!value(line.newBatch.name)) return line;
    } else if (argument == "--output") {
      newOnly = true;
      if (!value(line.newBatch.outputName)) return line;
    } else if (argument == "--force") {
      newOnly = true;
      line.newBatch.force = true;
    } else if (argument == "--run") {
      newOnly = true;
      line.runAfterNew = true;
    } else if (argument == "--jobs" || argument.starts_with("--jobs=") ||
               argument.starts_with("-j")) {
      std::string text;
      if (argument.starts_with("--jobs=")) {
        text = std::string(argument.substr(7));
      } else if (argument.starts_with("-j") && argument.size() > 2) {
        text = std::string(argument.substr(2));  // -j4, as make and ninja take it
      } else if (!value(text)) {
        return line;
      }
      line.jobs = countUpTo1024(text);
      if (line.jobs == 0) {
        line.error = "--jobs needs a whole number from 1 to 1024, not '" + escapedText(text) + "'";
        return line;
      }
    } else if (!folderWanted.empty() && line.shardFolder.empty() && !argument.empty() &&
               argument[0] != '-') {
      line.shardFolder = std::string(argument);
    } else if (line.action == CommandLine::Action::Csv && line.csvFile.empty() &&
               !argument.empty() && argument[0] != '-') {
      line.csvFile = std::string(argument);  // after other options: --csv -j4 FILE
    } else {
      line.error = "unknown argument '" + escapedText(argument) + "'";
      // A file name alone: most likely the puzzles to make a batch of.
      if (!argument.starts_with("-") && line.action == CommandLine::Action::Batch) {
        line.error += "; to make a batch from a puzzle file: " + line.program + " --new " +
                      escapedText(argument);
      }
      return line;
    }
  }
  if (!folderWanted.empty() && line.shardFolder.empty()) {
    line.error = folderWanted + " needs a value";
    return line;
  }
  if ((line.solutionsOnly || line.counters) && line.action != CommandLine::Action::Csv) {
    line.error =
        std::string(line.solutionsOnly ? "--solutions" : "--counters") + " goes with --csv";
    return line;
  }
  if (line.solutionsOnly && line.counters) {
    line.error = "--solutions and --counters do not go together";
    return line;
  }
  // --force also lets a merge replace its result file.
  const bool forceOnly = newOnly && line.newBatch.name.empty() &&
                         line.newBatch.outputName.empty() && !line.runAfterNew;
  if (newOnly && line.action != CommandLine::Action::NewBatch &&
      !(forceOnly && line.action == CommandLine::Action::Merge)) {
    line.error = "--name, --output, --force and --run go with --new FILE";
  }
  return line;
}

}  // namespace sudoku
