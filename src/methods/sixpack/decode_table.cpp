#include "methods/sixpack/decode_table.h"

#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kLevels = kSixpackTableLevels;

inline uint16_t end_entry(int node, int depth) {
  uint16_t end = static_cast<uint16_t>((node << kSixpackEndNodeShift) | depth);
  return depth == 1 ? static_cast<uint16_t>(end | kSixpackEndSlow) : end;
}

// a where `pick`, else b, by masks: a compiler turns a conditional into a
// branch here, which the data mispredicts.
inline unsigned pick_or(bool pick, unsigned a, unsigned b) {
  const unsigned mask = 0u - static_cast<unsigned>(pick);
  return (a & mask) | (b & ~mask);
}

// Entries made of the lanes that every entry of a region shares (those below
// `keep`, taken from one of its entries) and the lanes of another entry
// moved by one level.
#if defined(__SSE2__)
struct LaneMerge {
  __m128i kept;  // all ones in the shared lanes
  __m128i head;  // the shared lanes, zero elsewhere
};

inline LaneMerge lane_merge(const uint16_t* entry, int keep) {
  LaneMerge m;
  m.kept = _mm_cmplt_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), _mm_set1_epi16(keep));
  m.head = _mm_and_si128(m.kept, _mm_loadu_si128(reinterpret_cast<const __m128i*>(entry)));
  return m;
}

// to[k] = from[k + 1] past the shared lanes; the last lane is left to the caller.
inline void merge_up(uint16_t* to, const uint16_t* from, const LaneMerge& m) {
  __m128i moved = _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), 2);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                   _mm_or_si128(m.head, _mm_andnot_si128(m.kept, moved)));
}

// to[k] = from[k - 1] past the shared lanes (at least one).
inline void merge_down(uint16_t* to, const uint16_t* from, const LaneMerge& m) {
  __m128i moved = _mm_slli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), 2);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                   _mm_or_si128(m.head, _mm_andnot_si128(m.kept, moved)));
}
#else
struct LaneMerge {
  uint16_t head[kLevels];
  int keep;
};

inline LaneMerge lane_merge(const uint16_t* entry, int keep) {
  LaneMerge m;
  memcpy(m.head, entry, sizeof m.head);
  m.keep = keep;
  return m;
}

inline void merge_up(uint16_t* to, const uint16_t* from, const LaneMerge& m) {
  for (int k = 0; k < m.keep; ++k) to[k] = m.head[k];
  for (int k = m.keep; k < kLevels - 1; ++k) to[k] = from[k + 1];
}

inline void merge_down(uint16_t* to, const uint16_t* from, const LaneMerge& m) {
  uint16_t moved[kLevels];
  for (int k = m.keep; k < kLevels; ++k) moved[k] = from[k - 1];
  for (int k = 0; k < m.keep; ++k) to[k] = m.head[k];
  for (int k = m.keep; k < kLevels; ++k) to[k] = moved[k];
}
#endif

// The entries for the inputs whose first `depth` bits are `prefix`, which
// lead to `slot`; lanes[0..depth - 2] holds the slots above it. Each leaf (or
// node at the last level) below it gives one entry, copied to every input
// that reaches it.
void fill(SixpackDecodeTree* tree, int slot, int depth, unsigned prefix, uint16_t* lanes) {
  lanes[depth - 1] = static_cast<uint16_t>(slot);
  const int n = tree->node[slot];
  if (n <= kSixpackLastInner && depth < kLevels) {
    fill(tree, 2 * n, depth + 1, 2 * prefix, lanes);
    fill(tree, 2 * n + 1, depth + 1, 2 * prefix + 1, lanes);
    return;
  }
  for (int k = depth; k < kLevels; ++k) lanes[k] = kSixpackPastLeafSlot;
  const uint16_t end = end_entry(n, depth);
  const unsigned first = prefix << (kLevels - depth);
  const unsigned count = 1u << (kLevels - depth);
  for (unsigned i = first; i < first + count; ++i) {
    memcpy(tree->path[i], lanes, sizeof tree->path[i]);
    tree->end[i] = end;
  }
}

}  // namespace

void decode_table_fill(SixpackDecodeTree* tree) {
  uint16_t lanes[kLevels];
  fill(tree, 2 * kSixpackRoot, 1, 0, lanes);
  fill(tree, 2 * kSixpackRoot + 1, 1, 1, lanes);
}

void decode_table_move_within(SixpackDecodeTree* tree, int depth, int uncle_slot, unsigned prefix) {
  const unsigned uncle = (prefix >> (kLevels + 1 - depth)) ^ 1;  // its depth - 1 bits
  if (depth == kLevels + 1) {
    // The uncle's slot is at the last level: its one entry ends on the node.
    tree->end[uncle] = end_entry(tree->node[uncle_slot], kLevels);
    return;
  }
  // The node's entries, and the uncle's, twice as many, one level up.
  const unsigned count = 1u << (kLevels - depth);
  uint16_t(*node_path)[kLevels] = tree->path + ((prefix >> (kLevels - depth)) << (kLevels - depth));
  uint16_t* node_end = tree->end + (node_path - tree->path);
  uint16_t(*uncle_path)[kLevels] = tree->path + (uncle << (kLevels + 1 - depth));
  uint16_t* uncle_end = tree->end + (uncle_path - tree->path);
  const LaneMerge down = lane_merge(node_path[0], depth);
  const LaneMerge up = lane_merge(uncle_path[0], depth - 1);
  const uint16_t* node_in = tree->node;
  // A leaf that moves up beside the root: each of its entries is now one that only counts.
  const unsigned up_to_root =
      depth == 2 && node_in[uncle_slot] > kSixpackLastInner ? unsigned{kSixpackEndSlow} : 0u;
  // Entry z of the node's (one level up, into the uncle's entries 2z and
  // 2z + 1) and entry 2z of the uncle's (one level down, into the node's
  // entry z): both read before either is written, and nothing written here is
  // read later on. Selects, not branches: where each walk ends is as good as
  // random from entry to entry.
  uint16_t(*uncle_at)[kLevels] = uncle_path;
  uint16_t* uncle_end_at = uncle_end;
  for (unsigned z = 0; z < count; ++z, uncle_at += 2, uncle_end_at += 2) {
    uint16_t node_lanes[kLevels], uncle_lanes[kLevels];
    memcpy(node_lanes, node_path[z], sizeof node_lanes);
    memcpy(uncle_lanes, uncle_at[0], sizeof uncle_lanes);
    const unsigned node_entry = node_end[z], uncle_entry = uncle_end_at[0];
    // The uncle's walk, one level lower, cut at the last level.
    merge_down(node_path[z], uncle_lanes, down);
    const unsigned lower = (uncle_entry & ~unsigned{kSixpackEndSlow}) + 1;
    const unsigned cut =
        (static_cast<unsigned>(node_in[node_path[z][kLevels - 1]]) << kSixpackEndNodeShift) |
        kLevels;
    node_end[z] = static_cast<uint16_t>(pick_or((uncle_entry & 15) < kLevels, lower, cut));
    // The node's walk, one level higher, a step longer where it ended on an
    // inner node at the last level.
    // (An entry ends on an inner node only at the last level.)
    const unsigned n = node_entry >> kSixpackEndNodeShift;
    const bool longer = n <= kSixpackLastInner;
    const unsigned higher = (node_entry - 1) | up_to_root;
    const unsigned slot = pick_or(longer, 2 * n, kSixpackPastLeafSlot);
    merge_up(uncle_at[0], node_lanes, up);
    memcpy(uncle_at[1], uncle_at[0], sizeof uncle_at[0]);
    uncle_at[0][kLevels - 1] = static_cast<uint16_t>(slot);
    uncle_at[1][kLevels - 1] = static_cast<uint16_t>(slot + longer);
    const unsigned below = (static_cast<unsigned>(node_in[slot]) << kSixpackEndNodeShift) | kLevels;
    const unsigned beside =
        (static_cast<unsigned>(node_in[slot + longer]) << kSixpackEndNodeShift) | kLevels;
    uncle_end_at[0] = static_cast<uint16_t>(pick_or(longer, below, higher));
    uncle_end_at[1] = static_cast<uint16_t>(pick_or(longer, beside, higher));
  }
}
