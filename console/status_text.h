// StatusText: the text of a status line as pieces that give way, one step at
// a time, when the line is wider than its place (a narrow terminal's row 26,
// its title, a line on standard error), so that what matters most stays
// whole instead of the end of the line being cut off.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sudoku {

struct StatusText {
  struct Field {
    /// Written before the field when a field before it is shown.
    std::string separator = " | ";
    /// The field's forms, the whole one first; an empty form leaves the
    /// field out, separator and all.
    std::vector<std::string> forms;
    bool operator==(const Field& other) const = default;
  };
  std::vector<Field> fields;
  /// Indexes of fields in the order they give way: each step takes that
  /// field on to its next form. A field never named here is never shortened.
  std::vector<size_t> steps;

  /// One field of `text`, never shortened.
  static StatusText of(std::string_view text);
  /// Adds a field at the end and returns its index.
  size_t add(std::vector<std::string> forms, std::string separator = " | ");
  /// This text with a field of `forms` before all the others, which gives
  /// way before any of them.
  StatusText withFirst(std::vector<std::string> forms) const;
  /// The whole line with every field in its first form.
  std::string whole() const;
  /// The line with as few steps taken as make it at most `width` bytes; when
  /// even all steps leave it too wide, its end is cut (never inside a UTF-8
  /// character).
  std::string fitted(size_t width) const;

  bool empty() const { return whole().empty(); }
  bool operator==(const StatusText& other) const = default;
};

}  // namespace sudoku
