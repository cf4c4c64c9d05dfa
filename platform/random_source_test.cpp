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

TEST(MersenneRandomSource, DrawsAreThoseOfTheLastSeedGiven) {
  MersenneRandomSource random;
  random.restart(1);
  random.restart(puzzleSeed("y"));  // no draw in between: only this seed counts
  std::mt19937 reference(puzzleSeed("y"));
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(random.nextUniform(),
              static_cast<float>(static_cast<double>(reference() >> 8) * (1.0 / 16777216.0)));
  }
}

}  // namespace
}  // namespace sudoku
