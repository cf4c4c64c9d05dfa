#include "report/result_file_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/records.h"

namespace sudoku {
namespace {

const std::string kHeader = std::string(kVersionDate) + "\r\n" + kClassLegend + "\r\n\r\n";
const std::string kPuzzle(81, '1');
const std::string kSolution(81, '2');

std::string record(const std::string& code, const std::string& puzzle = kPuzzle) {
  return puzzle + code + "\r\n" + kSolution + "\r\n";
}

// A line of 0 means none, since lines count from 1. The records hold views, valid as long as the
// text that was read.
struct Read {
  std::vector<ResultRecord> records;
  uint64_t problemLine = 0;
  uint64_t incompleteLine = 0;
};

Read readAll(std::string_view text, ResultFileCheck check = ResultFileCheck::Strict) {
  Read read;
  ResultFileReader reader(text, check);
  for (ResultRecord record; reader.next(record);) read.records.push_back(record);
  if (reader.problem()) read.problemLine = reader.problem()->line;
  read.incompleteLine = reader.incompleteLine();
  return read;
}

TEST(ResultFileReader, ReadsEveryRecordWithItsNumberLineAndParts) {
  const std::string text = kHeader + record(" s") + record(" k+") + record(" n", "12345");
  const Read read = readAll(text);
  ASSERT_EQ(read.records.size(), 3u);
  EXPECT_EQ(read.problemLine, 0u);
  EXPECT_EQ(read.incompleteLine, 0u);
  EXPECT_EQ(read.records[1].number, 2u);
  EXPECT_EQ(read.records[1].line, 6u);
  EXPECT_EQ(read.records[1].puzzle, kPuzzle);
  EXPECT_EQ(read.records[1].classCode, " k+");
  EXPECT_EQ(read.records[1].classIndex, classCodeIndex(kKnownCode));
  EXPECT_EQ(read.records[1].solution, kSolution);
  // The puzzle is what stands before the code, whatever its length.
  EXPECT_EQ(read.records[2].puzzle, "12345");
  // LF line ends, as an editor may leave them, read the same.
  std::string lf = text;
  std::erase(lf, '\r');
  EXPECT_EQ(readAll(lf).records.size(), 3u);
  EXPECT_EQ(readAll(kHeader).records.size(), 0u);
}

TEST(ResultFileReader, LeavesOutTheRecordAKillCutShort) {
  const std::string whole = kHeader + record(" g");
  // The stops, in order: within the first line, before its line end, after it, within the second
  // line, before its line end, and between CR and LF.
  for (const std::string& tail :
       {kPuzzle.substr(0, 30), kPuzzle + " d", kPuzzle + " d\r\n", kPuzzle + " d\r\n" + "2222",
        kPuzzle + " d\r\n" + kSolution, kPuzzle + " d\r\n" + kSolution + "\r"}) {
    // The joined text is gone after this statement, so the checks use counts and line numbers, not
    // the views in the records.
    const Read read = readAll(whole + tail);
    EXPECT_EQ(read.records.size(), 1u) << tail;
    EXPECT_EQ(read.incompleteLine, 6u) << tail;
    EXPECT_EQ(read.problemLine, 0u) << tail;
  }
}

TEST(ResultFileReader, NamesTheLineWhereTheTextStopsBeingAResultFile) {
  struct Case {
    const char* name;
    std::string text;
    uint64_t line;
    size_t records;
  };
  const std::vector<Case> cases = {
      {"empty", "", 1, 0},
      {"a collection", kPuzzle + "\r\n" + kPuzzle + "\r\n", 1, 0},
      {"another legend", std::string(kVersionDate) + "\r\nlegend\r\n\r\n" + record(" s"), 2, 0},
      {"no empty third line",
       std::string(kVersionDate) + "\r\n" + kClassLegend + "\r\n" + record(" s"), 3, 0},
      {"header cut short", std::string(kVersionDate) + "\r\n", 2, 0},
      {"an unknown class", kHeader + record(" s") + record(" x"), 6, 1},
      {"no class", kHeader + kPuzzle + "\r\n" + kSolution + "\r\n", 4, 0},
      {"a solution that is not 81 digits", kHeader + record(" s") + kPuzzle + " g\r\n12\r\n", 7, 1},
      {"an empty line between records", kHeader + record(" s") + "\r\n" + record(" s"), 6, 1},
      {"an empty last line", kHeader + record(" s") + "\r\n", 6, 1},
  };
  for (const Case& each : cases) {
    const Read read = readAll(each.text);
    EXPECT_EQ(read.problemLine, each.line) << each.name;
    EXPECT_EQ(read.records.size(), each.records) << each.name;
    ResultFileReader reader(each.text);
    ResultRecord record;
    while (reader.next(record)) {
    }
    ASSERT_TRUE(reader.problem()) << each.name;
    EXPECT_FALSE(reader.problem()->reason.empty()) << each.name;
  }
}

TEST(ResultFileReader, LenientReadingTakesAnyLinesAsRecords) {
  const std::string text = "a\nb\nc\n" + record(" x") + "short\r\nline\r\n";
  const Read read = readAll(text, ResultFileCheck::Lenient);
  ASSERT_EQ(read.records.size(), 2u);
  EXPECT_EQ(read.problemLine, 0u);
  EXPECT_EQ(read.records[0].classIndex, -1);
  EXPECT_EQ(read.records[1].puzzle, "short");
  EXPECT_EQ(read.records[1].solution, "line");
  // One s, two n and one unknown code fill slots 0, 5 and 6; the last slot is for codes outside
  // the table.
  EXPECT_EQ(recordsPerClass(kHeader + record(" s") + record(" n") + record(" n") + record(" ?")),
            (std::array<uint64_t, 7>{1, 0, 0, 0, 0, 2, 1}));
}

// The resume cuts the file where the reader stops: at every length a kill
// can leave, from the last bytes alone as from the whole text.
TEST(ResultFileReader, TheResumeCutsWhereTheWholeRecordsEnd) {
  const std::string text = kHeader + record(" s") + record(" d") + record(" n");
  // The codes s, d and n have one length, so each record takes 168 bytes; a k+ record would break
  // the sum below.
  const size_t recordSize = record(" s").size();
  for (size_t length = resultHeaderSize(); length <= text.size(); ++length) {
    const std::string_view cut = std::string_view(text).substr(0, length);
    const size_t whole = readAll(cut).records.size();
    const uint64_t expected = resultHeaderSize() + whole * recordSize;
    EXPECT_EQ(endOfWholeRecords(cut, length), expected) << length;
    // 200 bytes hold the last record and the line end before it, which is needed to find where its
    // first line starts.
    const std::string_view tail = cut.substr(cut.size() > 200 ? cut.size() - 200 : 0);
    EXPECT_EQ(endOfWholeRecords(tail, length), expected) << length;
  }
  // The 15 bytes hold the date line of 12 and part of the legend, so the result is 12, below the
  // 112 of a whole header.
  EXPECT_LT(endOfWholeRecords(kHeader.substr(0, 15), 15), resultHeaderSize());
}

}  // namespace
}  // namespace sudoku
