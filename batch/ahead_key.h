// What a puzzle solved ahead is solved for: a puzzle's files depend on these
// alone, so work done ahead is taken only for a cycle with an equal key.
#pragma once

#include <cstdint>
#include <string>

#include "control/control_file.h"

namespace sudoku {

/// The cycle's position, its collection line, its report name and the
/// control lines as saved before it is solved.
struct AheadKey {
  uint64_t position = 0;
  std::string line;
  std::string reportName;
  ControlLines control;
  bool operator==(const AheadKey& other) const {
    return position == other.position && line == other.line && reportName == other.reportName &&
           control.line == other.control.line;
  }
};

}  // namespace sudoku
