// The AVX2 lane policy of the vector pass (lane_steps.h): a row of the grid
// as one vector of sixteen 16-bit lanes, columns 1..9 in lanes 0..8, half
// the vectors of the SSE2 policy. Only built for x86-64 with GCC or Clang,
// and only run where the processor has AVX2 (avx2Available).
//
// The steps are templates without a target of their own, so everything they
// call here is written in the compilers' vector types and SSE2 (which every
// target has): inlined into a function built for AVX2, it becomes AVX2 code.
// Only loadRows and storeRows, which the steps' caller calls itself, use
// AVX2 intrinsics. A 256-bit row never passes through a call, so GCC's
// note on the ABI of such arguments without AVX (-Wpsabi) does not apply:
// the file that builds the steps turns it off.
#pragma once

#include "deduce/lanes_sse2.h"

#if defined(SUDOKU_SSE2_LANES) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SUDOKU_AVX2_LANES 1

#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "board/cell_table.h"

#define SUDOKU_LANE __attribute__((always_inline)) inline

namespace sudoku::lanes {

inline bool avx2Available() {
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
}

struct Avx2 {
  using V = uint16_t __attribute__((vector_size(32)));
  using Half = uint16_t __attribute__((vector_size(16)));
  using Words = uint32_t __attribute__((vector_size(32)));
  using HalfWords = uint32_t __attribute__((vector_size(16)));

  /// A row is the vector itself, so the compiler moves it as one; its
  /// operators are the vector type's own, lane by lane.
  using Row = V;
  static SUDOKU_LANE Row andNot(const Row& a, const Row& b) { return ~a & b; }

  static SUDOKU_LANE Half low(const V& x) {
    return __builtin_shufflevector(x, x, 0, 1, 2, 3, 4, 5, 6, 7);
  }
  static SUDOKU_LANE Half high(const V& x) {
    return __builtin_shufflevector(x, x, 8, 9, 10, 11, 12, 13, 14, 15);
  }
  static SUDOKU_LANE V join(const Half& lo, const Half& hi) {
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  }

  static SUDOKU_LANE Row zero() { return V{}; }
  static SUDOKU_LANE Row splat(uint16_t x) {
    const Half low = reinterpret_cast<Half>(_mm_cvtsi32_si128(x));
    return __builtin_shufflevector(low, low, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  static SUDOKU_LANE Row equal(const Row& a, const Row& b) { return reinterpret_cast<V>(a == b); }
  static SUDOKU_LANE Row nineLanes() {
    constexpr uint16_t on = 0xFFFF;
    return V{on, on, on, on, on, on, on, on, on};
  }
  static SUDOKU_LANE Row boxHeads() {
    constexpr uint16_t on = 0xFFFF;
    return V{on, 0, 0, on, 0, 0, on};
  }

  template <int k>
  static SUDOKU_LANE Row down(const Row& x) {
    static_assert(k == 1 || k == 2);
    if constexpr (k == 1) {
      return __builtin_shufflevector(x, V{}, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    } else {
      return __builtin_shufflevector(x, V{}, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                     17);
    }
  }
  template <int k>
  static SUDOKU_LANE Row up(const Row& x) {
    static_assert(k == 1 || k == 2);
    if constexpr (k == 1) {
      return __builtin_shufflevector(V{}, x, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                                     29, 30);
    } else {
      return __builtin_shufflevector(V{}, x, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                                     28, 29);
    }
  }

  static SUDOKU_LANE bool anyLane(const Row& x) {
    const __m128i both = reinterpret_cast<__m128i>(low(x) | high(x));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(both, _mm_setzero_si128())) != 0xFFFF;
  }
  static SUDOKU_LANE unsigned laneBits(const Row& mask) {
    const __m128i bytes = _mm_packs_epi16(reinterpret_cast<__m128i>(low(mask)),
                                          reinterpret_cast<__m128i>(high(mask)));
    return static_cast<unsigned>(_mm_movemask_epi8(bytes)) & 0x1FFu;
  }

  /// With o2, t2 the lanes of o, t from further along: t takes the bits
  /// seen twice, o those seen at all (or only o its OR, when `twice` is false).
  template <bool twice, typename T>
  static SUDOKU_LANE void fold(T& o, T& t, const T& o2, const T& t2) {
    if constexpr (twice) t = t | t2 | (o & o2);
    o = o | o2;
  }
  /// Lane 0 of each half gets lanes 0..7 of its half folded in (the other
  /// lanes hold rubbish): four lanes at a time, then two, then one.
  template <bool twice, typename T>
  static SUDOKU_LANE void foldHalves(T& o, T& t) {
    using U32 = std::conditional_t<sizeof(T) == 32, Words, HalfWords>;
    if constexpr (sizeof(T) == 32) {
      fold<twice>(
          o, t,
          __builtin_shufflevector(o, o, 4, 5, 6, 7, 4, 5, 6, 7, 12, 13, 14, 15, 12, 13, 14, 15),
          __builtin_shufflevector(t, t, 4, 5, 6, 7, 4, 5, 6, 7, 12, 13, 14, 15, 12, 13, 14, 15));
      fold<twice>(
          o, t,
          __builtin_shufflevector(o, o, 2, 3, 2, 3, 2, 3, 2, 3, 10, 11, 10, 11, 10, 11, 10, 11),
          __builtin_shufflevector(t, t, 2, 3, 2, 3, 2, 3, 2, 3, 10, 11, 10, 11, 10, 11, 10, 11));
    } else {
      fold<twice>(o, t, __builtin_shufflevector(o, o, 4, 5, 6, 7, 4, 5, 6, 7),
                  __builtin_shufflevector(t, t, 4, 5, 6, 7, 4, 5, 6, 7));
      fold<twice>(o, t, __builtin_shufflevector(o, o, 2, 3, 2, 3, 2, 3, 2, 3),
                  __builtin_shufflevector(t, t, 2, 3, 2, 3, 2, 3, 2, 3));
    }
    fold<twice>(o, t, reinterpret_cast<T>(reinterpret_cast<U32>(o) >> 16),
                reinterpret_cast<T>(reinterpret_cast<U32>(t) >> 16));
  }

  /// The OR of lanes 0..8 of each row, in every lane of held[r]; two rows
  /// at a time, one in each half.
  static SUDOKU_LANE void rowOrs(const Row (&rows)[9], Row (&held)[9]) {
#pragma GCC unroll 4
    for (int r = 0; r < 8; r += 2) {
      V t = join(low(rows[r]) | high(rows[r]), low(rows[r + 1]) | high(rows[r + 1]));
      foldHalves<false>(t, t);
      held[r] = __builtin_shufflevector(t, t, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
      held[r + 1] = __builtin_shufflevector(t, t, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8);
    }
    Half t = low(rows[8]) | high(rows[8]);
    foldHalves<false>(t, t);
    held[8] = __builtin_shufflevector(t, t, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  /// The bits that exactly one of lanes 0..8 of each row holds; two rows at
  /// a time, one in each half.
  static SUDOKU_LANE void rowSingles(const Row (&rows)[9], unsigned (&singles)[9]) {
#pragma GCC unroll 4
    for (int r = 0; r < 8; r += 2) {
      V o = join(low(rows[r]), low(rows[r + 1]));
      const V nine = join(high(rows[r]), high(rows[r + 1]));  // column 9 in lane 0
      V t = o & nine;
      o = o | nine;
      foldHalves<true>(o, t);
      const V once = ~t & o;
      singles[r] = once[0];
      singles[r + 1] = once[8];
    }
    Half o = low(rows[8]);
    const Half nine = high(rows[8]);
    Half t = o & nine;
    o = o | nine;
    foldHalves<true>(o, t);
    const Half once = ~t & o;
    singles[8] = once[0];
  }
  static SUDOKU_LANE void totals(const Row& a, const Row& b, int& sumA, int& sumB) {
    Sse2::totals({reinterpret_cast<__m128i>(low(a)), reinterpret_cast<__m128i>(high(a))},
                 {reinterpret_cast<__m128i>(low(b)), reinterpret_cast<__m128i>(high(b))}, sumA,
                 sumB);
  }

  static SUDOKU_LANE Row loadTexts(const CellText* row) {
    return join(reinterpret_cast<Half>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row))),
                reinterpret_cast<Half>(_mm_cvtsi32_si128(row[8])));
  }
  static SUDOKU_LANE void storeTexts(CellText* row, const Row& texts) {
    const Half lo = low(texts);
    std::memcpy(row, &lo, sizeof lo);
    row[8] = texts[8];
  }
  static SUDOKU_LANE Row fromLine(const Line& line) {
    return join(reinterpret_cast<Half>(line.lo), reinterpret_cast<Half>(line.hi));
  }
  static SUDOKU_LANE Line toLine(const Row& x) {
    return {reinterpret_cast<__m128i>(low(x)), reinterpret_cast<__m128i>(high(x))};
  }

  /// The cells of a row as loaded, as word pairs: cells 1..8, and cell 9 in
  /// the first 32-bit lane.
  struct Kept {
    __m256i e[9], f[9];
    __m128i e9[9], f9[9];
  };

  /// As Sse2::loadRows and storeRows, with AVX2 loads and stores.
  template <typename Rows>
  [[gnu::target("avx2"), gnu::always_inline]] static inline bool loadRows(const CellTable& cells,
                                                                          Rows& w);
  template <typename Rows>
  [[gnu::target("avx2"), gnu::always_inline]] static inline void storeRows(const Rows& w,
                                                                           CellTable& cells);

 private:
  /// The digit of a value bit 2^v through the float exponent; 0 stays 0.
  [[gnu::target("avx2"), gnu::always_inline]] static inline __m256i digitOf(__m256i bit32) {
    const __m256i exponent = _mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(bit32)), 23);
    return _mm256_andnot_si256(_mm256_cmpeq_epi32(bit32, _mm256_setzero_si256()),
                               _mm256_sub_epi32(exponent, _mm256_set1_epi32(127)));
  }
  [[gnu::target("avx2"), gnu::always_inline]] static inline __m128i lowOf(const Row& x) {
    return _mm256_castsi256_si128(reinterpret_cast<__m256i>(x));
  }
  [[gnu::target("avx2"), gnu::always_inline]] static inline __m128i highOf(const Row& x) {
    return _mm256_extracti128_si256(reinterpret_cast<__m256i>(x), 1);
  }
};

template <typename Rows>
[[gnu::target("avx2"), gnu::always_inline]] inline bool Avx2::loadRows(const CellTable& cells,
                                                                       Rows& w) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);  // first words, then second
  const __m256i low8 = _mm256_set1_epi32(0xFF);
  const __m256i digits = _mm256_set1_epi32(kAllDigits);
  const __m256i nine = _mm256_set1_epi32(9);
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i first = _mm256_setr_epi32(-1, 0, 0, 0, 0, 0, 0, 0);
  __m256i bad = zero;
  for (int r = 0; r < 9; ++r) {
    const Cell* row = &cells[r + 1][1];
    const __m256i x0 = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row)), order);
    const __m256i x1 = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 4)), order);
    const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 8));
    const __m256i e = _mm256_permute2x128_si256(x0, x1, 0x20);
    const __m256i f = _mm256_permute2x128_si256(x0, x1, 0x31);
    const __m256i e9 = _mm256_and_si256(_mm256_inserti128_si256(zero, last, 0), first);
    const __m256i f9 =
        _mm256_and_si256(_mm256_inserti128_si256(zero, _mm_srli_si128(last, 4), 0), first);
    w.kept.e[r] = e;
    w.kept.f[r] = f;
    w.kept.e9[r] = _mm256_castsi256_si128(e9);
    w.kept.f9[r] = _mm256_castsi256_si128(f9);
    const __m256i v = _mm256_and_si256(e, low8), v9 = _mm256_and_si256(e9, low8);
    const __m256i bounds = _mm256_and_si256(_mm256_srli_epi32(f, 16), low8);
    const __m256i bounds9 = _mm256_and_si256(_mm256_srli_epi32(f9, 16), low8);
    bad = _mm256_or_si256(
        bad, _mm256_or_si256(_mm256_cmpgt_epi32(v, nine), _mm256_cmpgt_epi32(v9, nine)));
    bad = _mm256_or_si256(
        bad, _mm256_or_si256(_mm256_cmpeq_epi32(bounds, zero),
                             _mm256_and_si256(_mm256_cmpeq_epi32(bounds9, zero), first)));
    // 2^v, 0 taken away with the bit of 0; then cells 1..8, 9 in one row.
    const __m256i bits = _mm256_and_si256(_mm256_sllv_epi32(one, v), digits);
    const __m256i bits9 = _mm256_and_si256(_mm256_sllv_epi32(one, v9), digits);
    w.b[r] = reinterpret_cast<V>(_mm256_permute4x64_epi64(_mm256_packs_epi32(bits, bits9), 0xD8));
    w.pm[r] = reinterpret_cast<V>(_mm256_permute4x64_epi64(
        _mm256_packs_epi32(_mm256_and_si256(f, digits), _mm256_and_si256(f9, digits)), 0xD8));
  }
  return _mm256_testz_si256(bad, bad) != 0;
}

template <typename Rows>
[[gnu::target("avx2"), gnu::always_inline]] inline void Avx2::storeRows(const Rows& w,
                                                                        CellTable& cells) {
  const __m256i keep = _mm256_set1_epi32(0xFF00);
  // The digit of a value bit 2^v through the float exponent; 0 stays 0.
  for (int r = 0; r < 9; ++r) {
    Cell* row = &cells[r + 1][1];
    // Cells 1..8 in 32-bit lanes, then cell 9 in the first.
    const __m256i d0 = _mm256_or_si256(
        _mm256_or_si256(digitOf(_mm256_cvtepu16_epi32(lowOf(w.b[r]))),
                        _mm256_slli_epi32(_mm256_cvtepu16_epi32(lowOf(w.fl[r])), 16)),
        _mm256_and_si256(w.kept.e[r], keep));
    // Marks only ever add, so the loaded ones stay in.
    const __m256i d1 = _mm256_or_si256(w.kept.f[r], _mm256_cvtepu16_epi32(lowOf(w.pm[r])));
    const __m256i lo = _mm256_unpacklo_epi32(d0, d1), hi = _mm256_unpackhi_epi32(d0, d1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 4),
                        _mm256_permute2x128_si256(lo, hi, 0x31));
    const __m128i digit9 = _mm256_castsi256_si128(digitOf(_mm256_cvtepu16_epi32(highOf(w.b[r]))));
    const __m128i nine0 =
        _mm_or_si128(_mm_or_si128(digit9, _mm_slli_epi32(_mm_cvtepu16_epi32(highOf(w.fl[r])), 16)),
                     _mm_and_si128(w.kept.e9[r], _mm_set1_epi32(0xFF00)));
    const __m128i nine1 = _mm_or_si128(w.kept.f9[r], _mm_cvtepu16_epi32(highOf(w.pm[r])));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + 8), _mm_unpacklo_epi32(nine0, nine1));
  }
}

}  // namespace sudoku::lanes

#undef SUDOKU_LANE

#endif
