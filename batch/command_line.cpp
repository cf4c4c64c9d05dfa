/*
 * Turns the program's arguments into a CommandLine, going through them once from left to right.
 * The first mistake found is put into `error` and ends the parse, so a caller has to look at
 * `error` before `action`, which may already be set. Without arguments the defaults of CommandLine
 * stand.
 */
#include "batch/command_line.h"

#include <string_view>

namespace sudoku {

CommandLine parseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  bool newOnly = false;  // an option that only --new takes was given
  for (int k = 1; k < argc; ++k) {
    std::string_view argument = argv[k];
    // Takes the following argument as it stands, even one that begins with dashes, and moves `k`
    // past it so that the loop does not read it as an option.
    auto value = [&](std::string& into) {
      if (k + 1 >= argc) {
        line.error = std::string(argument) + " needs a value";
        return false;
      }
      into = argv[++k];
      return true;
    };
    // Accepted only as the sole argument; in `--help --run` it is reported as unknown.
    if ((argument == "-h" || argument == "--help") && argc == 2) {
      line.action = CommandLine::Action::Help;
    } else if (argument == "--version" && argc == 2) {
      line.action = CommandLine::Action::Version;
    } else if (argument == "--new") {
      if (line.action == CommandLine::Action::NewBatch) {
        line.error = "--new is given twice";
        return line;
      }
      line.action = CommandLine::Action::NewBatch;
      if (!value(line.newBatch.source)) return line;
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
    } else {
      line.error = "unknown argument '" + std::string(argument) + "'";
      return line;
    }
  }
  // Tested after the loop because the order is free: `--name x --new f` is valid, and at `--name`
  // it is not yet known whether `--new` follows.
  if (newOnly && line.action != CommandLine::Action::NewBatch) {
    line.error = "--name, --output, --force and --run go with --new FILE";
  }
  return line;
}

}  // namespace sudoku
