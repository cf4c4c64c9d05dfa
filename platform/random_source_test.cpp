#include "platform/random_source.h"

#include <gtest/gtest.h>

namespace sudoku {
namespace {

TEST(PuzzleSeed, IsTheFnv1aHashOfTheLine) {
  // Published FNV-1a (32-bit) test vectors.
  EXPECT_EQ(puzzleSeed(""), 0x811c9dc5u);
  EXPECT_EQ(puzzleSeed("a"), 0xe40c292cu);
  EXPECT_EQ(puzzleSeed("foobar"), 0xbf9cf968u);
  // Bytes above 0x7f are hashed as unsigned values.
  EXPECT_EQ(puzzleSeed("\xff"), (0x811c9dc5u ^ 0xffu) * 16777619u);
}

TEST(MersenneRandomSource, RestartRepeatsTheDrawsOfItsSeed) {
  MersenneRandomSource random;
  random.restart(puzzleSeed("x"));
  float first = random.nextUniform(), second = random.nextUniform();
  random.nextUniform();
  random.restart(puzzleSeed("x"));
  EXPECT_EQ(random.nextUniform(), first);
  EXPECT_EQ(random.nextUniform(), second);
  EXPECT_GE(first, 0.0f);
  EXPECT_LT(first, 1.0f);
}

}  // namespace
}  // namespace sudoku
