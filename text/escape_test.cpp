/*
 * Compares escapedText and shellWord with tables of inputs and the exact output expected, where a
 * doubled backslash in a literal is one backslash in the output. The rows for escapedText cover
 * kept, invisible and invalid bytes; those for shellWord cover its three forms: bare, in single
 * quotes and in $'...'.
 */
#include "text/escape.h"

#include <gtest/gtest.h>

namespace sudoku {
namespace {

TEST(EscapedText, ShowsInvisibleAndInvalidBytesAsEscapes) {
  struct Case {
    // A std::string, not a pointer, so that the row with a NUL byte keeps all its 8 bytes.
    std::string text;
    std::string shown;
  } cases[] = {
      {"mypuzzles", "mypuzzles"},
      {"r\xC3\xA4tsel", "r\xC3\xA4tsel"},                     // printable UTF-8 stays
      {"\xEF\xBB\xBFmy", "\\xEF\\xBB\\xBFmy"},                // byte-order mark
      {"a\rb\x1b[0m", "a\\x0Db\\x1B[0m"},                     // controls
      {"zero\xE2\x80\x8Bwidth", "zero\\xE2\\x80\\x8Bwidth"},  // zero-width space
      {"bad\xFF\xC3", "bad\\xFF\\xC3"},                       // not UTF-8, a sequence cut short
      {"\xC0\xAF", "\\xC0\\xAF"},                             // overlong
      {"back\\slash", "back\\\\slash"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(escapedText(c.text), c.shown) << c.shown;
}

TEST(EscapedText, ShowsOnlyTheStartOfALongText) {
  EXPECT_EQ(escapedText(std::string(100, 'x'), 5), "xxxxx...");
  // Five bytes at a limit of 5 are not cut: only a text longer than the limit gets the dots.
  EXPECT_EQ(escapedText("abcde", 5), "abcde");
}

}  // namespace
}  // namespace sudoku

namespace sudoku {
namespace {

// The caf\xc3\xa9 row stays in single quotes because escapedText leaves valid UTF-8 alone, while
// the lone \xff forces $'...'. There a quote is written \' and not '\''.
TEST(ShellWord, QuotesOnlyWhatAShellWouldReadOtherwise) {
  const struct {
    const char* word;
    const char* typed;
  } cases[] = {
      {"sudoku-batch", "sudoku-batch"},
      {"/usr/local/bin/sudoku-batch", "/usr/local/bin/sudoku-batch"},
      {"", "''"},
      {"/home/me/my bin/sudoku-batch", "'/home/me/my bin/sudoku-batch'"},
      {"/tmp/it's/sb", "'/tmp/it'\\''s/sb'"},
      {"/tmp/$HOME/sb", "'/tmp/$HOME/sb'"},
      {"~/sb", "'~/sb'"},
      {"x=y", "'x=y'"},  // else a shell takes it for an assignment
      {"/tmp/caf\xc3\xa9/sb", "'/tmp/caf\xc3\xa9/sb'"},
      {"/tmp/a\nb/sb", "$'/tmp/a\\x0Ab/sb'"},
      {"/tmp/a\\b'c/sb", "$'/tmp/a\\\\b\\'c/sb'"},
      {"/tmp/\xff/sb", "$'/tmp/\\xFF/sb'"},
  };
  for (const auto& c : cases) EXPECT_EQ(shellWord(c.word), c.typed) << c.word;
}

}  // namespace
}  // namespace sudoku
