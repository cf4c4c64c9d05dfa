// Scans over the bytes of a text that reading a collection does for every
// line: sixteen bytes a step where the processor has SSE2, one at a time
// elsewhere, with the same results.
#pragma once

#include <bit>
#include <cstddef>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sudoku {

/// The position of the first byte from `position` on that equals one of
/// `a`, `b`, `c`, `d` (repeat one for fewer), or `length`.
inline size_t findAnyOf(const char* data, size_t position, size_t length, char a, char b, char c,
                        char d) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
  const __m128i vc = _mm_set1_epi8(c), vd = _mm_set1_epi8(d);
  for (; position + 16 <= length; position += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + position));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, va), _mm_cmpeq_epi8(bytes, vb)),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, vc), _mm_cmpeq_epi8(bytes, vd)));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return position + static_cast<size_t>(std::countr_zero(mask));
  }
#endif
  for (; position < length; ++position) {
    const char x = data[position];
    if (x == a || x == b || x == c || x == d) return position;
  }
  return position;
}

/// True when every byte of `text` is a digit 0-9 (also for an empty text).
inline bool allDigits(std::string_view text) {
  size_t k = 0;
#if defined(__SSE2__)
  // A byte minus '0' is a digit exactly when, taken unsigned, it is at most
  // 9: then taking 9 more away (stopping at 0) leaves 0.
  const __m128i zeroDigit = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i none = _mm_setzero_si128();
  for (; k + 16 <= text.size(); k += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + k));
    const __m128i over = _mm_subs_epu8(_mm_sub_epi8(bytes, zeroDigit), nine);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(over, none)) != 0xFFFF) return false;
  }
#endif
  for (; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
  }
  return true;
}

/// Every byte `from` of `text` becomes `to`.
inline void replaceBytes(std::string& text, char from, char to) {
  size_t k = 0;
#if defined(__SSE2__)
  const __m128i vfrom = _mm_set1_epi8(from), vto = _mm_set1_epi8(to);
  for (; k + 16 <= text.size(); k += 16) {
    auto* at = reinterpret_cast<__m128i*>(text.data() + k);
    const __m128i bytes = _mm_loadu_si128(at);
    const __m128i hits = _mm_cmpeq_epi8(bytes, vfrom);
    if (_mm_movemask_epi8(hits) == 0) continue;
    _mm_storeu_si128(at, _mm_or_si128(_mm_andnot_si128(hits, bytes), _mm_and_si128(hits, vto)));
  }
#endif
  for (; k < text.size(); ++k) {
    if (text[k] == from) text[k] = to;
  }
}

}  // namespace sudoku
