/*
 * Words a refusal about one named thing, escaping the name first.
 */
#include "platform/refusal.h"

#include "text/escape.h"

namespace sudoku {

Refusal Refusal::of(const std::string& name, const std::string& reason) {
  return Refusal("'" + escapedText(name) + "': " + reason);
}

}  // namespace sudoku
