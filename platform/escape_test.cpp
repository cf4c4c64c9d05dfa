/*
 * Checks escapedText from input to shown text, first on whole texts of each kind and then on the
 * length limit.
 */
#include "platform/escape.h"

#include <gtest/gtest.h>

namespace sudoku {
namespace {

TEST(EscapedText, ShowsInvisibleAndInvalidBytesAsEscapes) {
  struct Case {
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
  // The default limit of 255 is far above these lengths, so no case is cut.
  for (const Case& c : cases) EXPECT_EQ(escapedText(c.text), c.shown) << c.shown;
}

TEST(EscapedText, ShowsOnlyTheStartOfALongText) {
  // The limit counts input bytes; the three dots come on top, so eight characters are returned. A
  // text of exactly the limit stays whole.
  EXPECT_EQ(escapedText(std::string(100, 'x'), 5), "xxxxx...");
  EXPECT_EQ(escapedText("abcde", 5), "abcde");
}

}  // namespace
}  // namespace sudoku
