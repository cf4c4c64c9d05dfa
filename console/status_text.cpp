/*
 * Builds a status line from fields that each have several forms, and shortens it by moving fields
 * to later forms in the order of the steps until it fits. Widths are counted in bytes.
 */
#include "console/status_text.h"

#include <algorithm>
#include <utility>

namespace sudoku {

namespace {

// The line with each field in the form `form` gives for it.
std::string joined(const StatusText& text, const std::vector<size_t>& form) {
  std::string line;
  for (size_t k = 0; k < text.fields.size(); ++k) {
    const StatusText::Field& field = text.fields[k];
    if (field.forms.empty()) continue;
    // Steps beyond a field's last form leave it at that form.
    const std::string& shown = field.forms[std::min(form[k], field.forms.size() - 1)];
    if (shown.empty()) continue;
    if (!line.empty()) line += field.separator;
    line += shown;
  }
  return line;
}

}  // namespace

StatusText StatusText::of(std::string_view text) {
  StatusText status;
  status.add({std::string(text)});
  return status;
}

size_t StatusText::add(std::vector<std::string> forms, std::string separator) {
  fields.push_back({std::move(separator), std::move(forms)});
  return fields.size() - 1;
}

StatusText StatusText::withFirst(std::vector<std::string> forms) const {
  StatusText text;
  text.add(std::move(forms));
  for (const Field& field : fields) text.fields.push_back(field);
  // One step per shorter form: three forms give two steps for field 0. The old steps follow,
  // raised by one because their fields moved up one place.
  for (size_t k = 1; k < text.fields[0].forms.size(); ++k) text.steps.push_back(0);
  for (size_t step : steps) text.steps.push_back(step + 1);
  return text;
}

std::string StatusText::whole() const { return joined(*this, std::vector<size_t>(fields.size())); }

std::string StatusText::fitted(size_t width) const {
  std::vector<size_t> form(fields.size());
  std::string line = joined(*this, form);
  for (size_t step : steps) {
    if (line.size() <= width) return line;
    if (step < form.size()) ++form[step];
    line = joined(*this, form);
  }
  if (line.size() <= width) return line;
  // Cut before a byte that continues a UTF-8 character.
  size_t end = width;
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
  // With "aé" (3 bytes) and width 2, byte 2 continues the é, so the cut moves back to 1 and leaves
  // "a".
  line.resize(end);
  return line;
}

}  // namespace sudoku
