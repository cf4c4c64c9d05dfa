/*
 * Rewrites bytes so that they can be read in a message or typed at a shell. escapedText walks its
 * input one UTF-8 sequence at a time, copies what prints and passes the rest to appendEscaped.
 * shellWord also uses escapedText as a test: a word that comes back unchanged can stand in single
 * quotes, another one needs the $'...' form.
 */
#include "text/escape.h"

#include <cstdint>

namespace sudoku {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void appendEscaped(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    // Where char is signed, a byte such as 0xEF would be negative and index before kHex; unsigned,
    // it gives 14 and 15, "\xEF".
    unsigned char b = static_cast<unsigned char>(c);
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
}

// Length of the valid UTF-8 sequence at the start of `text` (2 to 4 bytes),
// or 0; `code` gets its code point.
size_t utf8Sequence(std::string_view text, uint32_t& code) {
  // `text` must not be empty; escapedText calls this only with k < text.size().
  unsigned char lead = static_cast<unsigned char>(text[0]);
  // 0xC0 and 0xC1 could only start overlong pairs, so they get 0. A lead above 0xF4 comes out as 3
  // here and is turned away by the next line.
  size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (lead > 0xF4 || length == 0 || text.size() < length) return 0;
  // Keeps the payload bits of the lead: C3 A4 gives 0xC3 & 0x1F = 3, then 3 << 6 | 0x24 = 0xE4.
  code = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    unsigned char next = static_cast<unsigned char>(text[k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF) return 0;
  return length;
}

// Code points that print as nothing or move the cursor: controls, the
// no-break and zero-width spaces, direction marks, the byte-order mark.
bool invisible(uint32_t code) {
  return code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0xA0) || code == 0xAD ||
         (code >= 0x2000 && code <= 0x200F) || (code >= 0x2028 && code <= 0x202F) ||
         (code >= 0x205F && code <= 0x206F) || code == 0x3000 || code == 0xFEFF ||
         (code >= 0xFFF0 && code <= 0xFFFF);
}

}  // namespace

std::string escapedText(std::string_view text, size_t limit) {
  bool cut = text.size() > limit;
  // The cut counts bytes and may split a sequence, whose remaining bytes then show as escapes:
  // "a\xC3\xA4" with limit 2 gives "a\xC3...".
  if (cut) text = text.substr(0, limit);
  std::string out;
  out.reserve(text.size());
  size_t k = 0;
  while (k < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[k]);
    if (b < 0x80) {
      if (b == '\\') {
        out += "\\\\";
      } else if (invisible(b)) {
        appendEscaped(out, text.substr(k, 1));
      } else {
        out += static_cast<char>(b);
      }
      ++k;
      continue;
    }
    uint32_t code = 0;
    size_t length = utf8Sequence(text.substr(k), code);
    if (length == 0) {
      appendEscaped(out, text.substr(k, 1));
      // Only one byte is passed over, so a valid character right after a stray byte is still kept.
      ++k;
    } else {
      if (invisible(code)) {
        appendEscaped(out, text.substr(k, length));
      } else {
        out.append(text.substr(k, length));
      }
      k += length;
    }
  }
  if (cut) out += "...";
  return out;
}

std::string shellWord(std::string_view word) {
  if (word.empty()) return "''";
  auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == '/' || c == '+' || c == ',' || c == ':' || c == '@' ||
           c == '%';
  };
  bool allPlain = true;
  for (char c : word) allPlain = allPlain && plain(c);
  if (allPlain) return std::string(word);
  // A backslash is the one byte escapedText changes that a terminal shows.
  bool visible = true;
  for (char c : word) visible = visible && c != '\\';
  // The limit is the word's own size, since the default would cut a long word and make it differ.
  if (visible && escapedText(word, word.size()) == word) {
    std::string out = "'";
    // A single-quoted string cannot hold a quote, so it is closed, an escaped quote added and a
    // new one opened.
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }
  std::string out = "$'";
  for (char c : word) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (c == '\\' || c == '\'') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b >= 0x7F) {
      // In this form every byte from 0x7F on is escaped, printable UTF-8 too.
      appendEscaped(out, std::string_view(&c, 1));
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace sudoku
