// The decoder's upward pass over the table's eight levels of a path, without
// a loop: with the sibling weights known, a node's new weight is the root's
// less the siblings from the root down to it, and whether it beats its uncle
// is one comparison per level. Below the leaf the table's slots are the spare
// one, whose sibling weighs 0, so those levels repeat the leaf's weight.
#pragma once

#include <stdint.h>

#include "methods/sixpack/decode_tree.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The sibling weights of the table's levels of one path and their running
// sums from the root down.
struct TableSums {
#if defined(__SSE2__)
  __m128i sibling;  // lane k: the sibling of the node at level k + 1
  __m128i above;    // lane k: lanes 0 to k of `sibling`, summed
#else
  int16_t sibling[kSixpackTableLevels];
  int16_t above[kSixpackTableLevels];
#endif
  int16_t total;  // all eight summed
  int16_t last;   // the sibling at the table's last level
};

inline TableSums table_sums(const int16_t* weight, const uint16_t* path) {
  TableSums t;
#if defined(__SSE2__)
  __m128i s = _mm_cvtsi32_si128(static_cast<uint16_t>(weight[path[0] ^ 1]));
  s = _mm_insert_epi16(s, weight[path[1] ^ 1], 1);
  s = _mm_insert_epi16(s, weight[path[2] ^ 1], 2);
  s = _mm_insert_epi16(s, weight[path[3] ^ 1], 3);
  s = _mm_insert_epi16(s, weight[path[4] ^ 1], 4);
  s = _mm_insert_epi16(s, weight[path[5] ^ 1], 5);
  s = _mm_insert_epi16(s, weight[path[6] ^ 1], 6);
  s = _mm_insert_epi16(s, weight[path[7] ^ 1], 7);
  __m128i a = _mm_add_epi16(s, _mm_slli_si128(s, 2));
  a = _mm_add_epi16(a, _mm_slli_si128(a, 4));
  a = _mm_add_epi16(a, _mm_slli_si128(a, 8));
  t.sibling = s;
  t.above = a;
  t.total = static_cast<int16_t>(_mm_extract_epi16(a, 7));
  t.last = static_cast<int16_t>(_mm_extract_epi16(s, 7));
#else
  int sum = 0;
  for (int k = 0; k < kSixpackTableLevels; ++k) {
    t.sibling[k] = weight[path[k] ^ 1];
    sum += t.sibling[k];
    t.above[k] = static_cast<int16_t>(sum);
  }
  t.total = static_cast<int16_t>(sum);
  t.last = t.sibling[kSixpackTableLevels - 1];
#endif
  return t;
}

// Writes the new weights of the table's levels of the path, for the root's
// new weight `root`, and returns a mask of the levels within `depth` whose
// node beats its uncle: level k + 1 (2 or more) as bit k.
inline unsigned table_pass(int16_t* weight, const uint16_t* path, const TableSums& t, int16_t root,
                           int depth) {
#if defined(__SSE2__)
  const __m128i fresh = _mm_sub_epi16(_mm_set1_epi16(root), t.above);
  // Lane k against the sibling one level up; the root's children have no uncle.
  const __m128i uncles = _mm_or_si128(_mm_slli_si128(t.sibling, 2),
                                      _mm_cvtsi32_si128(static_cast<uint16_t>(INT16_MAX)));
  // One mask bit a level.
  const unsigned beats = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpgt_epi16(fresh, uncles), _mm_setzero_si128())));
  weight[path[0]] = static_cast<int16_t>(_mm_extract_epi16(fresh, 0));
  weight[path[1]] = static_cast<int16_t>(_mm_extract_epi16(fresh, 1));
  weight[path[2]] = static_cast<int16_t>(_mm_extract_epi16(fresh, 2));
  weight[path[3]] = static_cast<int16_t>(_mm_extract_epi16(fresh, 3));
  weight[path[4]] = static_cast<int16_t>(_mm_extract_epi16(fresh, 4));
  weight[path[5]] = static_cast<int16_t>(_mm_extract_epi16(fresh, 5));
  weight[path[6]] = static_cast<int16_t>(_mm_extract_epi16(fresh, 6));
  weight[path[7]] = static_cast<int16_t>(_mm_extract_epi16(fresh, 7));
#else
  unsigned beats = 0;
  for (int k = 0; k < kSixpackTableLevels; ++k) {
    const int16_t fresh = static_cast<int16_t>(root - t.above[k]);
    weight[path[k]] = fresh;
    if (k > 0) beats |= static_cast<unsigned>(fresh > t.sibling[k - 1]) << k;
  }
#endif
  // Levels below the leaf do not count (a select, not a branch).
  const int levels = depth < kSixpackTableLevels ? depth : kSixpackTableLevels;
  return beats & ((1u << levels) - 1);
}
