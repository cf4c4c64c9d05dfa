// The two forms of the band steps give the same results on random bands, and
// the digit counts are what counting cell by cell gives.
#include "exact/band_words.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/test_seed.h"

namespace sudoku::band_words {
namespace {

constexpr std::uint32_t kBand = (1u << 27) - 1;

struct alignas(16) Band {
  std::uint32_t words[kBandWords] = {};
};

// Words from full to sparse, as a search leaves them; the three after the
// nine digits stay zero.
Band randomBand(std::mt19937& random) {
  Band band;
  const int thinning = static_cast<int>(random() % 4);
  for (int digit = 0; digit < 9; ++digit) {
    std::uint32_t word = random() & kBand;
    for (int k = 0; k < thinning; ++k) word &= random();
    band.words[digit] = word;
  }
  return band;
}

DigitCounts countedCellByCell(const Band& band) {
  DigitCounts counts{0, 0, 0};
  for (int cell = 0; cell < 27; ++cell) {
    int digits = 0;
    for (int digit = 0; digit < 9; ++digit) digits += (band.words[digit] >> cell) & 1;
    const std::uint32_t bit = 1u << cell;
    if (digits >= 1) counts.once |= bit;
    if (digits >= 2) counts.twice |= bit;
    if (digits >= 3) counts.thrice |= bit;
  }
  return counts;
}

TEST(BandWords, BothFormsAgreeAndCountAsCellByCell) {
  const unsigned seed = testing::testSeed();
  SCOPED_TRACE(testing::seedTrace(seed));
  std::mt19937 random(seed);
  for (int round = 0; round < 20000; ++round) {
    Band band = randomBand(random);
    // One cell, as a placement takes, or several, as the band rules do.
    const std::uint32_t cells = round % 2 ? 1u << (random() % 27) : random() & random() & kBand;
    const DigitCounts expected = countedCellByCell(band);
    ASSERT_EQ(countDigitsPlain(band.words), expected) << round;
    ASSERT_EQ(countDigits(band.words), expected) << round;
    ASSERT_EQ(digitsMeeting(band.words, cells), digitsMeetingPlain(band.words, cells)) << round;
    Band plain = band;
    clearCellsPlain(plain.words, cells);
    clearCells(band.words, cells);
    for (int word = 0; word < kBandWords; ++word) {
      ASSERT_EQ(band.words[word], plain.words[word]) << round << " word " << word;
      if (word < 9) {
        ASSERT_EQ(plain.words[word] & cells, 0u);
      }
    }
  }
}

}  // namespace
}  // namespace sudoku::band_words
