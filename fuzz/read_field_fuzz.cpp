// readField on arbitrary bytes: every field of the text, read from memory and
// from a file, must agree, make progress, and hold no line feed or tab.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "files/disk_folder.h"
#include "files/field_reader.h"
#include "files/file_error.h"
#include "fuzz/fuzz_folder.h"

namespace {

struct Field {
  std::string text;
  sudoku::FieldReader::FieldEnd end;
  bool quoted;
  uint64_t offset;
  bool operator==(const Field&) const = default;
};

// Every field up to the end; `skipEvery` > 0 skips each such field instead.
std::vector<Field> readAll(sudoku::FieldReader& reader, size_t size, int skipEvery) {
  std::vector<Field> fields;
  uint64_t previous = reader.offset();
  while (!reader.atEnd()) {
    Field field;
    if (skipEvery > 0 && fields.size() % skipEvery == 0) {
      reader.skipField();
    } else {
      reader.readField(field.text);
    }
    field.end = reader.lastEnd();
    field.quoted = reader.lastQuoted();
    field.offset = reader.offset();
    // Each field consumes at least one byte and never more than there is.
    if (field.offset <= previous || field.offset > size) std::abort();
    if (field.text.find_first_of("\n\t") != std::string::npos) std::abort();
    if (!field.quoted && field.text.find(',') != std::string::npos) std::abort();
    previous = field.offset;
    fields.push_back(std::move(field));
  }
  // Past the end the reader must refuse with a file error, not crash.
  try {
    reader.readField();
    std::abort();
  } catch (const sudoku::FileError&) {
  }
  return fields;
}

void eraseTexts(std::vector<Field>& fields, int skipEvery) {
  for (size_t k = 0; k < fields.size(); k += skipEvery) fields[k].text.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sudoku::fuzz::FuzzFolder folder;
  std::string text(reinterpret_cast<const char*>(data), size);
  // A first byte ending in three set bits puts the input behind one long
  // line, so that the file reader's 64 KiB buffer ends inside it, up to 31
  // bytes from its start.
  if (size > 0 && (data[0] & 7) == 7) {
    text = std::string(65534 - (data[0] >> 3), 'x') + "\r\n" + text;
    size = text.size();
  }

  sudoku::FieldReader memory = sudoku::FieldReader::fromText(text, "fuzz.txt");
  std::vector<Field> fromMemory = readAll(memory, size, 0);

  std::string path = (folder.path() / "fuzz.txt").string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
  }
  sudoku::DiskFolder disk(folder.path());
  sudoku::FieldReader file = disk.openForReading("fuzz.txt");
  std::vector<Field> fromFile = readAll(file, size, 0);
  if (fromFile != fromMemory) std::abort();

  // Skipping a field must end where reading it ends.
  int skipEvery = 1 + (size > 0 ? data[0] / 2 % 3 : 0);
  sudoku::FieldReader skipping = sudoku::FieldReader::fromText(text, "fuzz.txt");
  std::vector<Field> skipped = readAll(skipping, size, skipEvery);
  std::vector<Field> expected = fromMemory;
  eraseTexts(expected, skipEvery);
  if (skipped != expected) std::abort();

  // Seeking to a field's start reads the same fields from there on, in
  // memory and in the file (where the seek may leave the buffer).
  if (!fromMemory.empty()) {
    size_t from = static_cast<unsigned char>(text.back()) % fromMemory.size();
    for (int source = 0; source < 2; ++source) {
      sudoku::FieldReader seeking = source == 0 ? sudoku::FieldReader::fromText(text, "fuzz.txt")
                                                : disk.openForReading("fuzz.txt");
      if (source == 1 && !fromFile.empty()) readAll(seeking, size, 0);  // read to the end first
      seeking.seek(fromMemory[from].offset);
      std::vector<Field> rest = readAll(seeking, size, 0);
      if (rest.size() != fromMemory.size() - from - 1 ||
          !std::equal(rest.begin(), rest.end(), fromMemory.begin() + from + 1))
        std::abort();
    }
  }
  return 0;
}
