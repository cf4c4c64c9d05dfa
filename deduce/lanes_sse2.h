// The SSE2 lane policy of the vector pass (lane_steps.h): a row of the grid
// as two vectors of eight 16-bit lanes, columns 1..8 in the first and
// column 9 in lane 0 of the second. SSE2 is in every x86-64 processor, so
// these run wherever the program does; where the processor has AVX2 the
// steps take lanes_avx2.h instead.
#pragma once

#if defined(__SSE2__)
#define SUDOKU_SSE2_LANES 1

#include <emmintrin.h>

#include <cstdint>

#include "board/cell_table.h"

namespace sudoku::lanes {

struct Sse2 {
  /// Sixteen lanes: 0..7 in `lo`, 8..15 in `hi`.
  struct Row {
    __m128i lo, hi;

    friend Row operator|(Row a, Row b) {
      return {_mm_or_si128(a.lo, b.lo), _mm_or_si128(a.hi, b.hi)};
    }
    friend Row operator&(Row a, Row b) {
      return {_mm_and_si128(a.lo, b.lo), _mm_and_si128(a.hi, b.hi)};
    }
    friend Row operator^(Row a, Row b) {
      return {_mm_xor_si128(a.lo, b.lo), _mm_xor_si128(a.hi, b.hi)};
    }
    friend Row operator-(Row a, Row b) {
      return {_mm_sub_epi16(a.lo, b.lo), _mm_sub_epi16(a.hi, b.hi)};
    }
    friend Row operator>>(Row a, int n) {
      return {_mm_srli_epi16(a.lo, n), _mm_srli_epi16(a.hi, n)};
    }
  };
  /// ~a & b.
  static Row andNot(Row a, Row b) {
    return {_mm_andnot_si128(a.lo, b.lo), _mm_andnot_si128(a.hi, b.hi)};
  }

  static Row zero() { return {_mm_setzero_si128(), _mm_setzero_si128()}; }
  static Row splat(uint16_t x) {
    const __m128i v = _mm_set1_epi16(static_cast<short>(x));
    return {v, v};
  }
  /// All ones in the lanes where a and b are equal.
  static Row equal(Row a, Row b) {
    return {_mm_cmpeq_epi16(a.lo, b.lo), _mm_cmpeq_epi16(a.hi, b.hi)};
  }
  /// Lanes 0..8, the nine columns.
  static Row nineLanes() { return {_mm_set1_epi16(-1), _mm_set_epi16(0, 0, 0, 0, 0, 0, 0, -1)}; }
  /// Lanes 0, 3 and 6, the first column of each box.
  static Row boxHeads() { return {_mm_set_epi16(0, -1, 0, 0, -1, 0, 0, -1), _mm_setzero_si128()}; }

  /// Lane i + k moved to lane i.
  template <int k>
  static Row down(Row x) {
    return {_mm_or_si128(_mm_srli_si128(x.lo, 2 * k), _mm_slli_si128(x.hi, 16 - 2 * k)),
            _mm_srli_si128(x.hi, 2 * k)};
  }
  /// Lane i moved to lane i + k.
  template <int k>
  static Row up(Row x) {
    return {_mm_slli_si128(x.lo, 2 * k),
            _mm_or_si128(_mm_slli_si128(x.hi, 2 * k), _mm_srli_si128(x.lo, 16 - 2 * k))};
  }

  static bool anyLane(Row x) {
    return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(x.lo, x.hi), _mm_setzero_si128())) !=
           0xFFFF;
  }
  /// Bit k for lane k of a lane mask, lanes 0..8.
  static unsigned laneBits(Row mask) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(mask.lo, mask.hi))) & 0x1FFu;
  }

  /// The OR of lanes 0..8 of each row, in every lane of held[r].
  static void rowOrs(const Row (&rows)[9], Row (&held)[9]) {
    for (int r = 0; r < 9; ++r) {
      __m128i t = _mm_or_si128(rows[r].lo, rows[r].hi);
      t = _mm_or_si128(t, _mm_srli_si128(t, 8));
      t = _mm_or_si128(t, _mm_srli_si128(t, 4));
      t = _mm_or_si128(t, _mm_srli_si128(t, 2));
      const __m128i all = _mm_shuffle_epi32(_mm_shufflelo_epi16(t, 0), 0);
      held[r] = {all, all};
    }
  }
  /// The bits that exactly one of lanes 0..8 of each row holds.
  static void rowSingles(const Row (&rows)[9], unsigned (&singles)[9]) {
    for (int r = 0; r < 9; ++r) {
      __m128i o = rows[r].lo;
      __m128i t = _mm_and_si128(o, rows[r].hi);
      o = _mm_or_si128(o, rows[r].hi);
      const auto fold = [&o, &t](__m128i o2, __m128i t2) {
        t = _mm_or_si128(_mm_or_si128(t, t2), _mm_and_si128(o, o2));
        o = _mm_or_si128(o, o2);
      };
      fold(_mm_srli_si128(o, 8), _mm_srli_si128(t, 8));
      fold(_mm_srli_si128(o, 4), _mm_srli_si128(t, 4));
      fold(_mm_srli_si128(o, 2), _mm_srli_si128(t, 2));
      singles[r] = static_cast<unsigned>(_mm_cvtsi128_si32(_mm_andnot_si128(t, o))) & 0xFFFFu;
    }
  }
  /// The sums over all lanes of nine rows' tallies `a` and `b` (each lane at most 9).
  static void totals(Row a, Row b, int& sumA, int& sumB) {
    const __m128i one = _mm_set1_epi16(1);
    __m128i sum = _mm_madd_epi16(_mm_add_epi16(a.lo, a.hi), one);
    const __m128i sum2 = _mm_madd_epi16(_mm_add_epi16(b.lo, b.hi), one);
    sum = _mm_add_epi32(_mm_unpacklo_epi64(sum, sum2), _mm_unpackhi_epi64(sum, sum2));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    sumA = _mm_cvtsi128_si32(sum);
    sumB = _mm_cvtsi128_si32(_mm_srli_si128(sum, 8));
  }

  /// The nine texts of a row of the grid, and back.
  static Row loadTexts(const CellText* row) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)), _mm_cvtsi32_si128(row[8])};
  }
  static void storeTexts(CellText* row, Row texts) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row), texts.lo);
    row[8] = static_cast<CellText>(_mm_cvtsi128_si32(texts.hi));
  }
  /// A row as the naked pair search's Line, which is an SSE2 row.
  static Row fromLine(const Row& line) { return line; }
  static Row toLine(Row x) { return x; }

  /// The cells of a row as loaded: E holds the first word pair of each
  /// cell, F the second; cells 1..4, 5..8 and 9 (lane 0).
  struct Kept {
    __m128i e[9][3];
    __m128i f[9][3];
  };

  /// The value bits and the pair marks of the cells in lanes, the cells
  /// kept for storeRows. Returns false, having taken nothing of use, for a
  /// grid with a value above 9 or a cell without box bounds.
  template <typename Rows>
  static bool loadRows(const CellTable& cells, Rows& w);
  /// Writes the values, the candidate flags of the last sweep and the pair
  /// marks back to the cells; every other byte stays as loaded.
  template <typename Rows>
  static void storeRows(const Rows& w, CellTable& cells);
};

/// A line of nine cells in lanes, as the naked pair search takes it.
using Line = Sse2::Row;

template <typename Rows>
[[gnu::always_inline]] inline bool Sse2::loadRows(const CellTable& cells, Rows& w) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lane0 = _mm_set_epi32(0, 0, 0, -1);  // 32-bit lanes
  const __m128i low8 = _mm_set1_epi32(0xFF);
  __m128i bad = zero;
  for (int r = 0; r < 9; ++r) {
    const Cell* row = &cells[r + 1][1];
    const auto load = [](const Cell* p) {
      return _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    };
    const __m128 x0 = load(row), x1 = load(row + 2), x2 = load(row + 4), x3 = load(row + 6);
    const __m128i x4 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 8));
    __m128i(&e)[3] = w.kept.e[r];
    __m128i(&f)[3] = w.kept.f[r];
    e[0] = _mm_castps_si128(_mm_shuffle_ps(x0, x1, _MM_SHUFFLE(2, 0, 2, 0)));
    e[1] = _mm_castps_si128(_mm_shuffle_ps(x2, x3, _MM_SHUFFLE(2, 0, 2, 0)));
    e[2] = _mm_and_si128(x4, lane0);
    f[0] = _mm_castps_si128(_mm_shuffle_ps(x0, x1, _MM_SHUFFLE(3, 1, 3, 1)));
    f[1] = _mm_castps_si128(_mm_shuffle_ps(x2, x3, _MM_SHUFFLE(3, 1, 3, 1)));
    f[2] = _mm_and_si128(_mm_srli_si128(x4, 4), lane0);
    __m128i b32[3];
    for (int k = 0; k < 3; ++k) {
      const __m128i v32 = _mm_and_si128(e[k], low8);
      bad = _mm_or_si128(bad, _mm_cmpgt_epi32(v32, _mm_set1_epi32(9)));
      const __m128i bounds = _mm_and_si128(_mm_srli_epi32(f[k], 16), low8);
      const __m128i missing = _mm_cmpeq_epi32(bounds, zero);
      bad = _mm_or_si128(bad, k == 2 ? _mm_and_si128(missing, lane0) : missing);
      // 2^v through the float exponent; 2^0 is masked away.
      const __m128i power = _mm_cvttps_epi32(
          _mm_castsi128_ps(_mm_slli_epi32(_mm_add_epi32(v32, _mm_set1_epi32(127)), 23)));
      b32[k] = _mm_and_si128(power, _mm_set1_epi32(kAllDigits));
    }
    b32[2] = _mm_and_si128(b32[2], lane0);
    w.b[r] = {_mm_packs_epi32(b32[0], b32[1]), _mm_packs_epi32(b32[2], zero)};
  }
  if (_mm_movemask_epi8(bad) != 0) return false;
  const __m128i digitMask = _mm_set1_epi32(kAllDigits);
  for (int r = 0; r < 9; ++r) {
    const __m128i(&f)[3] = w.kept.f[r];
    w.pm[r] = {_mm_packs_epi32(_mm_and_si128(f[0], digitMask), _mm_and_si128(f[1], digitMask)),
               _mm_packs_epi32(_mm_and_si128(f[2], digitMask), zero)};
  }
  return true;
}

template <typename Rows>
[[gnu::always_inline]] inline void Sse2::storeRows(const Rows& w, CellTable& cells) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i keep = _mm_set1_epi32(0xFF00);
  // The digit of a value bit 2^v through the float exponent; 0 stays 0.
  const auto digitOf = [zero](__m128i bit32) {
    const __m128i exponent = _mm_srli_epi32(_mm_castps_si128(_mm_cvtepi32_ps(bit32)), 23);
    return _mm_andnot_si128(_mm_cmpeq_epi32(bit32, zero),
                            _mm_sub_epi32(exponent, _mm_set1_epi32(127)));
  };
  for (int r = 0; r < 9; ++r) {
    Cell* row = &cells[r + 1][1];
    const __m128i value32[3] = {digitOf(_mm_unpacklo_epi16(w.b[r].lo, zero)),
                                digitOf(_mm_unpackhi_epi16(w.b[r].lo, zero)),
                                digitOf(_mm_unpacklo_epi16(w.b[r].hi, zero))};
    const __m128i flags32[3] = {_mm_unpacklo_epi16(zero, w.fl[r].lo),
                                _mm_unpackhi_epi16(zero, w.fl[r].lo),
                                _mm_unpacklo_epi16(zero, w.fl[r].hi)};
    // Marks only ever add, so the loaded ones stay in.
    const __m128i marks32[3] = {_mm_unpacklo_epi16(w.pm[r].lo, zero),
                                _mm_unpackhi_epi16(w.pm[r].lo, zero),
                                _mm_unpacklo_epi16(w.pm[r].hi, zero)};
    __m128i d0[3], d1[3];
    for (int k = 0; k < 3; ++k) {
      d0[k] =
          _mm_or_si128(_mm_or_si128(value32[k], flags32[k]), _mm_and_si128(w.kept.e[r][k], keep));
      d1[k] = _mm_or_si128(w.kept.f[r][k], marks32[k]);
    }
    const auto store = [](Cell* p, __m128i v) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    };
    store(row, _mm_unpacklo_epi32(d0[0], d1[0]));
    store(row + 2, _mm_unpackhi_epi32(d0[0], d1[0]));
    store(row + 4, _mm_unpacklo_epi32(d0[1], d1[1]));
    store(row + 6, _mm_unpackhi_epi32(d0[1], d1[1]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + 8), _mm_unpacklo_epi32(d0[2], d1[2]));
  }
}

}  // namespace sudoku::lanes

#endif
