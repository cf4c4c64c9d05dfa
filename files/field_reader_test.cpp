/*
 * Checks how FieldReader splits text into fields, using fromText so that the whole source is in
 * memory and no file is needed. Tables pair a text with the fields expected from it, and a shared
 * helper reads until atEnd(). The remaining tests read field by field to look at the error past
 * the end and at going back with seek().
 */
#include "files/field_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "files/file_error.h"

namespace sudoku {
namespace {

// Asking atEnd() before each read keeps readField() from throwing at the end. As atEnd() skips
// blanks, a rest of only blanks adds no field.
std::vector<std::string> allFields(const std::string& text) {
  FieldReader reader = FieldReader::fromText(text, "t.txt");
  std::vector<std::string> fields;
  while (!reader.atEnd()) fields.push_back(reader.readField());
  return fields;
}

using Fields = std::vector<std::string>;

// For example, in "a,\r\nb" the comma is consumed with "a", the next read meets the CR at once and
// gives an empty field, and the last gives "b".
TEST(FieldReader, SplitsFieldsLikeTheBatchExpects) {
  struct Case {
    const char* name;
    std::string text;
    Fields fields;
  } cases[] = {
      {"crlf", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"lf", "ab\ncd\n", {"ab", "cd"}},
      {"lone cr", "ab\rcd", {"ab", "cd"}},
      {"comma", "a,b\r\nc", {"a", "b", "c"}},
      {"leading blanks skipped, trailing kept", "   ab  \r\n", {"ab  "}},
      {"tabs dropped", "a\tb\t\r\n", {"ab"}},
      {"empty lines", "\r\n\r\nx", {"", "", "x"}},
      {"blank line is an empty field", "   \r\nx", {"", "x"}},
      {"quoted keeps commas and line ends", "\"a,b\r\nc\"\r\nd", {"a,b\rc", "d"}},
      {"after the closing quote up to the comma is dropped", "\"ab\"xyz,c", {"ab", "c"}},
      {"unclosed quote runs to the end", "\"ab,\ncd", {"ab,cd"}},
      {"no line end after the last field", "ab\r\ncd", {"ab", "cd"}},
      {"trailing blanks at the end are the end of the file", "ab\r\n   ", {"ab"}},
      {"byte-order mark is text", "\xEF\xBB\xBFq,s\n", {"\xEF\xBB\xBFq", "s"}},
      {"comma at line end gives an empty field first", "a,\r\nb", {"a", "", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(allFields(c.text), c.fields) << c.name;
}

// Long runs are looked at many bytes at a time: every byte that ends a run
// is found wherever it stands in the run, near its start, its end or neither.
TEST(FieldReader, RunsEndAtEveryPosition) {
  // With steps of sixteen bytes, lengths up to 50 put the ending byte at every place in three full
  // steps and just beyond, and length 0 puts it first.
  for (size_t length = 0; length <= 50; ++length) {
    const std::string run(length, 'a');
    struct Case {
      std::string text;
      Fields fields;
    } cases[] = {
        {run + ",b", {run, "b"}},
        {run + "\r\nb", {run, "b"}},
        {run + "\nb", {run, "b"}},
        {run + "\rb", {run, "b"}},
        {run + "\tb", {run + "b"}},
        {"\"" + run + "\"x,b", {run, "b"}},
        {"\"" + run + "\n,\rb", {run + ",\rb"}},
        {"\"" + run + "\t\",b", {run, "b"}},
        {"\"" + run + "\"" + run + "\nb", {run, "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(allFields(c.text), c.fields) << length << ": " << c.text;
  }
}

TEST(FieldReader, ReadingPastTheEndNamesTheFile) {
  FieldReader reader = FieldReader::fromText("x\r\n", "mypuzzles.txt");
  // Consumes the CR LF along with "x", so nothing is left and the next read must throw, not return
  // an empty field.
  reader.readField();
  try {
    reader.readField();
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_STREQ(error.what(), "'mypuzzles.txt': input past end of file");
  }
}

TEST(FieldReader, SeekContinuesAtAFieldStart) {
  FieldReader reader = FieldReader::fromText("one\r\ntwo\r\nthree\r\n", "t.txt");
  reader.readField();
  // The line end is already consumed, so this is 5, the start of "two".
  uint64_t second = reader.offset();
  reader.readField();
  reader.readField();
  reader.seek(second);
  EXPECT_EQ(reader.readField(), "two");
}

}  // namespace
}  // namespace sudoku
