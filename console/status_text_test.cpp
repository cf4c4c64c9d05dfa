#include "console/status_text.h"

#include <gtest/gtest.h>

namespace sudoku {
namespace {

// "left | middle | counts": the middle goes first, then the left closes up,
// then goes; the counts close up last and are never left out.
StatusText threeFields() {
  StatusText text;
  const size_t left = text.add({"left side", "left", ""});
  const size_t middle = text.add({"middle", ""});
  const size_t counts = text.add({"a 1 b 2", "a1 b2"});
  text.steps = {middle, left, counts, left};
  return text;
}

TEST(StatusText, TakesAsFewStepsAsMakeItFitAndCutsOnlyWhenNoneIsLeft) {
  const struct {
    size_t width;
    const char* shown;
  } cases[] = {
      {100, "left side | middle | a 1 b 2"},
      {28, "left side | middle | a 1 b 2"},  // exactly the whole
      {27, "left side | a 1 b 2"},
      {19, "left side | a 1 b 2"},
      {18, "left | a 1 b 2"},
      {13, "left | a1 b2"},
      {11, "a1 b2"},  // the field before them left out with its separator
      {5, "a1 b2"},
      {3, "a1 "},
      {0, ""},
  };
  const StatusText text = threeFields();
  EXPECT_EQ(text.whole(), "left side | middle | a 1 b 2");
  for (const auto& c : cases) EXPECT_EQ(text.fitted(c.width), c.shown) << "width " << c.width;
}

TEST(StatusText, AFieldPutFirstGivesWayBeforeAllOthers) {
  const StatusText text = threeFields().withFirst({"a long note", "note", ""});
  EXPECT_EQ(text.whole(), "a long note | left side | middle | a 1 b 2");
  EXPECT_EQ(text.fitted(35), "note | left side | middle | a 1 b 2");
  EXPECT_EQ(text.fitted(28), "left side | middle | a 1 b 2");
  EXPECT_EQ(text.fitted(13), "left | a1 b2");
}

TEST(StatusText, ACutNeverSplitsACharacter) {
  // "é" is two bytes: a cut after its first byte takes it out whole.
  const StatusText text = StatusText::of("caf\xc3\xa9s");
  EXPECT_EQ(text.fitted(4), "caf");
  EXPECT_EQ(text.fitted(5), "caf\xc3\xa9");
}

TEST(StatusText, SeparatorsOfTheirOwn) {
  StatusText text;
  text.add({"done:"});
  text.steps.push_back(text.add({"3 records,", ""}, " "));
  text.add({"s 3"}, " ");
  EXPECT_EQ(text.whole(), "done: 3 records, s 3");
  EXPECT_EQ(text.fitted(15), "done: s 3");
}

}  // namespace
}  // namespace sudoku
