// Preparing an arbitrary collection. A prepared file of puzzle lines must
// come back unchanged from a second preparation (a restart keeps every saved
// position valid), the user's bytes must survive in the backup whenever the file
// changed, and reading by position must give the fields of reading in order.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "batch/collection_index.h"
#include "collection/preprocess.h"
#include "control/control_file.h"
#include "files/file_error.h"
#include "fuzz/fuzz_folder.h"

namespace {
const std::string kNewBatchControl =
    sudoku::controlFileText(sudoku::newBatchControlLines("fuzz", "out"));
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static sudoku::fuzz::FuzzSession fuzz;
  sudoku::Session& session = fuzz.fresh();
  std::string original(reinterpret_cast<const char*>(data), size);
  fuzz.scratch.write("contsusc.txt", kNewBatchControl);
  fuzz.scratch.write("fuzz.txt", original);

  sudoku::preprocessCollection(session);
  std::string prepared = session.folder.readAll("fuzz.txt");
  if (prepared != original) {
    if (!session.folder.exists("fuzz.bak")) std::abort();
    if (session.folder.readAll("fuzz.bak") != original) std::abort();
  }

  // A collection of 81-digit lines is in its final form. (A kept run with
  // other characters is dropped by the next start's exact-length rule, so
  // such a collection may still change once.)
  bool allDigitLines = true;
  for (size_t start = 0; start < prepared.size(); start += 83) {
    std::string_view line = std::string_view(prepared).substr(start, 83);
    allDigitLines = allDigitLines && line.size() == 83 && line.substr(81) == "\r\n" &&
                    line.substr(0, 81).find_first_not_of("0123456789") == std::string_view::npos;
  }
  fuzz.screen = sudoku::Screen();
  sudoku::preprocessCollection(session);
  if (allDigitLines && session.folder.readAll("fuzz.txt") != prepared) std::abort();

  // Every prepared line is one field that the index finds by its position.
  sudoku::FieldReader reader = session.folder.openForReading("fuzz.txt");
  std::vector<std::string> fields;
  while (!reader.atEnd()) fields.push_back(reader.readField());
  sudoku::CollectionIndex index;
  for (size_t k = fields.size(); k >= 1; --k) {
    if (index.fieldAt(session.folder, "fuzz.txt", k) != fields[k - 1]) std::abort();
  }
  try {
    index.fieldAt(session.folder, "fuzz.txt", fields.size() + 1);
    std::abort();
  } catch (const sudoku::FileError&) {
  }
  return 0;
}
