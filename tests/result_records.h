// The records of a result file as the tests check them, read by the
// program's own reader: a text that stops being a result file fails the test
// that reads it, and an incomplete last record is left out.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "report/result_file_reader.h"

namespace sudoku::testing {

struct RecordText {
  std::string puzzle;    ///< the first line up to its class code
  std::string code;      ///< the class code with its blank, " s" ... " n"
  std::string solution;  ///< the second line
};

/// The whole records of `text` ("" for a file not written yet: none);
/// `incomplete`, when given, tells whether an incomplete record followed them.
inline std::vector<RecordText> readRecords(std::string_view text, bool* incomplete = nullptr) {
  std::vector<RecordText> records;
  if (incomplete != nullptr) *incomplete = false;
  if (text.empty()) return records;
  ResultFileReader reader(text);
  for (ResultRecord record; reader.next(record);) {
    records.push_back(
        {std::string(record.puzzle), std::string(record.classCode), std::string(record.solution)});
  }
  if (reader.problem()) {
    ADD_FAILURE() << "not a result file: line " << reader.problem()->line << ": "
                  << reader.problem()->reason;
  }
  if (incomplete != nullptr) *incomplete = reader.incompleteTail();
  return records;
}

}  // namespace sudoku::testing
