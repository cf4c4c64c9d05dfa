// Prints the program's table of options, one a line: the name, the alias (or
// "-") and the argument as --help and the manual write it, for the test that
// holds --help, the manual page and the bash completion to the table.
#include <cstdio>
#include <string>

#include "app/command_line.h"

int main() {
  for (const sudoku::OptionEntry& option : sudoku::optionTable()) {
    const std::string line = std::string(option.name) + " " +
                             std::string(option.alias.empty() ? "-" : option.alias) + " " +
                             std::string(option.argument);
    std::printf("%s\n", line.c_str());
  }
  return 0;
}
