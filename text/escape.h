// Texts from the user's files made safe to show in a message.
//
// A name or line quoted in a message may hold bytes that a terminal does not
// show (a byte-order mark, a carriage return, a zero-width space) or that are
// not text at all. They are shown as \xHH escapes, a backslash as \\, so that
// the user sees exactly which bytes the file holds. Printable UTF-8 is kept.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sudoku {

/// `text` with every invisible or invalid byte written as \xHH. When `text`
/// is longer than `limit` bytes only its first `limit` bytes are shown,
/// followed by "...".
std::string escapedText(std::string_view text, size_t limit = 255);

/// `word` as one word of a POSIX shell's command line, for a command the
/// user is told to type: as it is when no byte of it means anything to a
/// shell, else in single quotes ('\'' for a quote inside), or, when it holds
/// a byte escapedText would escape, as $'...' with those bytes as \xHH.
std::string shellWord(std::string_view word);

}  // namespace sudoku
