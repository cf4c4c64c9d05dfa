// The one error type of a refusal: the program declines what it was given
// (an argument, a control line, a name, a folder or a file that is not what
// the command needs), before it writes anything further. It names the file
// or line and the reason. main prints it as it prints a FileError, restores
// the terminal and exits with status 2.
#pragma once

#include <stdexcept>
#include <string>

namespace sudoku {

class Refusal : public std::runtime_error {
 public:
  /// A complete message, for example "--new - needs --name".
  explicit Refusal(const std::string& message) : std::runtime_error(message) {}

  /// "'name': <reason>", the name shown with its invisible bytes escaped.
  static Refusal of(const std::string& name, const std::string& reason);
};

}  // namespace sudoku
