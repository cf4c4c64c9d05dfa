// The exact solver's three most frequent steps on one band's words: the
// nine digits' 27-bit words of a band side by side, then three words always
// zero, 16-byte aligned (kBandWords words in all).
//
// Each step comes in two forms that give the same results: on SSE2 vectors,
// where the build has them, and in plain code, built everywhere (the
// solver's form where there is no SSE2). band_words_test.cpp holds the two
// to each other.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sudoku::band_words {

constexpr int kBandWords = 12;
constexpr std::uint32_t kDigitBits = 0x1FF;

/// The cells of a band that allow at least one, two and three digits.
struct DigitCounts {
  std::uint32_t once;
  std::uint32_t twice;
  std::uint32_t thrice;
  bool operator==(const DigitCounts&) const = default;
};

/// The digits (bit d for digit d) whose word meets `cells`.
inline std::uint32_t digitsMeetingPlain(const std::uint32_t* words, std::uint32_t cells) {
  std::uint32_t digits = 0;
  for (int digit = 0; digit < 9; ++digit) {
    digits |= static_cast<std::uint32_t>((words[digit] & cells) != 0) << digit;
  }
  return digits;
}

/// Takes `cells` out of every word.
inline void clearCellsPlain(std::uint32_t* words, std::uint32_t cells) {
  for (int digit = 0; digit < 9; ++digit) words[digit] &= ~cells;
}

inline DigitCounts countDigitsPlain(const std::uint32_t* words) {
  DigitCounts counts{0, 0, 0};
  for (int digit = 0; digit < 9; ++digit) {
    const std::uint32_t bits = words[digit];
    counts.thrice |= counts.twice & bits;
    counts.twice |= counts.once & bits;
    counts.once |= bits;
  }
  return counts;
}

#if defined(__SSE2__)
constexpr bool kVectors = true;

/// The digits read from comparison masks: which digits a cell still allows
/// is anybody's guess, and a branch per digit would often be mispredicted.
inline std::uint32_t digitsMeetingVector(const std::uint32_t* words, std::uint32_t cells) {
  const __m128i* vectors = reinterpret_cast<const __m128i*>(words);
  const __m128i mask = _mm_set1_epi32(static_cast<int>(cells));
  const __m128i zero = _mm_setzero_si128();
  __m128i missed[3];
  for (int part = 0; part < 3; ++part) {
    missed[part] = _mm_cmpeq_epi32(_mm_and_si128(_mm_load_si128(vectors + part), mask), zero);
  }
  const __m128i packed =
      _mm_packs_epi16(_mm_packs_epi32(missed[0], missed[1]), _mm_packs_epi32(missed[2], missed[2]));
  return ~static_cast<std::uint32_t>(_mm_movemask_epi8(packed)) & kDigitBits;
}

inline void clearCellsVector(std::uint32_t* words, std::uint32_t cells) {
  __m128i* vectors = reinterpret_cast<__m128i*>(words);
  const __m128i mask = _mm_set1_epi32(static_cast<int>(cells));
  for (int part = 0; part < 3; ++part) {
    _mm_store_si128(vectors + part, _mm_andnot_si128(mask, _mm_load_si128(vectors + part)));
  }
}

/// Counted in the four lanes of the three vectors, then the lanes joined two
/// by two.
inline DigitCounts countDigitsVector(const std::uint32_t* words) {
  const __m128i* vectors = reinterpret_cast<const __m128i*>(words);
  const __m128i a = _mm_load_si128(vectors);
  const __m128i b = _mm_load_si128(vectors + 1);
  const __m128i c = _mm_load_si128(vectors + 2);
  const __m128i ab = _mm_or_si128(a, b);
  __m128i once = _mm_or_si128(ab, c);
  __m128i twice = _mm_or_si128(_mm_and_si128(a, b), _mm_and_si128(c, ab));
  __m128i thrice = _mm_and_si128(_mm_and_si128(a, b), c);
  const auto join = [&](__m128i otherOnce, __m128i otherTwice, __m128i otherThrice) {
    thrice = _mm_or_si128(
        _mm_or_si128(thrice, otherThrice),
        _mm_or_si128(_mm_and_si128(twice, otherOnce), _mm_and_si128(once, otherTwice)));
    twice = _mm_or_si128(_mm_or_si128(twice, otherTwice), _mm_and_si128(once, otherOnce));
    once = _mm_or_si128(once, otherOnce);
  };
  join(_mm_shuffle_epi32(once, 0x4E), _mm_shuffle_epi32(twice, 0x4E),
       _mm_shuffle_epi32(thrice, 0x4E));
  join(_mm_shuffle_epi32(once, 0xB1), _mm_shuffle_epi32(twice, 0xB1),
       _mm_shuffle_epi32(thrice, 0xB1));
  return {static_cast<std::uint32_t>(_mm_cvtsi128_si32(once)),
          static_cast<std::uint32_t>(_mm_cvtsi128_si32(twice)),
          static_cast<std::uint32_t>(_mm_cvtsi128_si32(thrice))};
}

inline std::uint32_t digitsMeeting(const std::uint32_t* words, std::uint32_t cells) {
  return digitsMeetingVector(words, cells);
}
inline void clearCells(std::uint32_t* words, std::uint32_t cells) {
  clearCellsVector(words, cells);
}
inline DigitCounts countDigits(const std::uint32_t* words) { return countDigitsVector(words); }
#else
constexpr bool kVectors = false;

inline std::uint32_t digitsMeeting(const std::uint32_t* words, std::uint32_t cells) {
  return digitsMeetingPlain(words, cells);
}
inline void clearCells(std::uint32_t* words, std::uint32_t cells) { clearCellsPlain(words, cells); }
inline DigitCounts countDigits(const std::uint32_t* words) { return countDigitsPlain(words); }
#endif

}  // namespace sudoku::band_words
