#include "methods/sixpack/decode_tree.h"

#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Weights wrap modulo 65536 like the 16-bit counters they are.
inline int16_t wrap_sum(int x, int y) { return static_cast<int16_t>(x + y); }

// Each weight on its own, arithmetic shift: inner weights stop being sums.
void halve_weights(int16_t* weight) {
  for (int s = kSixpackRootSlot; s <= kSixpackLastNode; ++s)
    weight[s] = static_cast<int16_t>(weight[s] >> 1);
}

// The table's entries for the inputs whose first `depth` bits are `prefix`,
// which lead to `slot`: lanes[0..depth - 2] holds the slots above it, and
// each leaf (or node at the table's last level) below it gives one entry,
// copied to every input that reaches it.
void fill_table(SixpackDecodeTree* tree, int slot, int depth, unsigned prefix, uint16_t* lanes) {
  lanes[depth - 1] = static_cast<uint16_t>(slot);
  const int n = tree->node[slot];
  if (n <= kSixpackLastInner && depth < kSixpackTableLevels) {
    fill_table(tree, 2 * n, depth + 1, 2 * prefix, lanes);
    fill_table(tree, 2 * n + 1, depth + 1, 2 * prefix + 1, lanes);
    return;
  }
  for (int k = depth; k < kSixpackTableLevels; ++k) lanes[k] = kSixpackPastLeafSlot;
  uint16_t end = static_cast<uint16_t>((n << kSixpackEndNodeShift) | depth);
  if (depth == 1) end |= kSixpackEndSlow;
  const unsigned first = prefix << (kSixpackTableLevels - depth);
  const unsigned count = 1u << (kSixpackTableLevels - depth);
  for (unsigned i = first; i < first + count; ++i) {
    memcpy(tree->path[i], lanes, sizeof tree->path[i]);
    tree->end[i] = end;
  }
}

// The entry of a node at the table's last level, or of a leaf above it.
inline uint16_t end_entry(int node, int depth) {
  uint16_t end = static_cast<uint16_t>((node << kSixpackEndNodeShift) | depth);
  return depth == 1 ? static_cast<uint16_t>(end | kSixpackEndSlow) : end;
}

// to[k] = from[k + 1] for the lanes k from `keep` on (the last one then undefined).
inline void lanes_up(uint16_t* to, const uint16_t* from, int keep) {
#if defined(__SSE2__)
  const __m128i kept = _mm_cmplt_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), _mm_set1_epi16(keep));
  const __m128i moved = _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), 2);
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                   _mm_or_si128(_mm_and_si128(kept, old), _mm_andnot_si128(kept, moved)));
#else
  for (int k = keep; k < kSixpackTableLevels - 1; ++k) to[k] = from[k + 1];
#endif
}

// to[k] = from[k - 1] for the lanes k from `keep` (1 or more) on.
inline void lanes_down(uint16_t* to, const uint16_t* from, int keep) {
#if defined(__SSE2__)
  const __m128i kept = _mm_cmplt_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), _mm_set1_epi16(keep));
  const __m128i moved = _mm_slli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), 2);
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                   _mm_or_si128(_mm_and_si128(kept, old), _mm_andnot_si128(kept, moved)));
#else
  for (int k = keep; k < kSixpackTableLevels; ++k) to[k] = from[k - 1];
#endif
}

inline int end_node(uint16_t end) { return (end & ~kSixpackEndSlow) >> kSixpackEndNodeShift; }

// The table after the node at `depth` on the path of the input bits `prefix`
// traded places with its uncle, in `uncle_slot`: the entries that led through
// the uncle now lead through the node one level higher, and those that led
// through the node lead through the uncle one level lower. Each entry is the
// old one with its lanes moved by one level; only a walk that reached the
// table's last level takes a step more or ends a step sooner.
void move_in_table(SixpackDecodeTree* tree, int depth, int uncle_slot, unsigned prefix) {
  constexpr int kLevels = kSixpackTableLevels;
  if (depth - 1 > kLevels) return;
  const unsigned uncle = (prefix >> (kLevels + 1 - depth)) ^ 1;  // depth - 1 bits
  if (depth - 1 == kLevels) {
    tree->end[uncle] = end_entry(tree->node[uncle_slot], kLevels);
    return;
  }
  // The node's entries (it sits at depth, below its parent), and the uncle's, twice as many.
  const unsigned count = 1u << (kLevels - depth);
  uint16_t(*node_path)[kLevels] = tree->path + ((prefix >> (kLevels - depth)) << (kLevels - depth));
  uint16_t* node_end = tree->end + (node_path - tree->path);
  uint16_t(*uncle_path)[kLevels] = tree->path + (uncle << (kLevels + 1 - depth));
  uint16_t* uncle_end = tree->end + (uncle_path - tree->path);
  uint16_t moved_path[kSixpackTableEntries / 4][kLevels];
  uint16_t moved_end[kSixpackTableEntries / 4];
  memcpy(moved_path, node_path, sizeof moved_path[0] * count);
  memcpy(moved_end, node_end, sizeof moved_end[0] * count);
  // The uncle's subtree one level down: every second of its entries, cut
  // at the last level.
  for (unsigned z = 0; z < count; ++z) {
    const uint16_t* from = uncle_path[2 * z];
    uint16_t* to = node_path[z];
    lanes_down(to, from, depth);
    int reached = uncle_end[2 * z] & kSixpackEndDepthMask;
    node_end[z] = reached < kLevels ? end_entry(end_node(uncle_end[2 * z]), reached + 1)
                                    : end_entry(tree->node[to[kLevels - 1]], kLevels);
  }
  // The node's subtree one level up: each entry twice, a step longer where
  // it ended on an inner node at the last level.
  for (unsigned y = 0; y < 2 * count; ++y) {
    const uint16_t* from = moved_path[y >> 1];
    uint16_t* to = uncle_path[y];
    lanes_up(to, from, depth - 1);
    int reached = moved_end[y >> 1] & kSixpackEndDepthMask;
    int n = end_node(moved_end[y >> 1]);
    if (reached == kLevels && n <= kSixpackLastInner) {
      int slot = 2 * n + static_cast<int>(y & 1);
      to[kLevels - 1] = static_cast<uint16_t>(slot);
      uncle_end[y] = end_entry(tree->node[slot], kLevels);
    } else {
      to[kLevels - 1] = kSixpackPastLeafSlot;
      uncle_end[y] = end_entry(n, reached - 1);
    }
  }
}

// The node in slot a trades places with its uncle in slot b, each with its
// weight; their subtrees follow, since children's slots go by node.
void exchange(SixpackDecodeTree* tree, int a, int b) {
  uint16_t node_a = tree->node[a];
  tree->node[a] = tree->node[b];
  tree->node[b] = node_a;
  int16_t weight_a = tree->weight[a];
  tree->weight[a] = tree->weight[b];
  tree->weight[b] = weight_a;
}

// The sums from level `from` of the path (an index of slots) up to the root,
// then the halving test. True if it halved.
bool pass_to_root(int16_t* weight, const uint16_t* slots, int from) {
  for (int k = from; k >= 1; --k)
    weight[slots[k - 1]] = wrap_sum(weight[slots[k]], weight[slots[k] ^ 1]);
  weight[kSixpackRootSlot] = wrap_sum(weight[slots[0]], weight[slots[0] ^ 1]);
  if (weight[kSixpackRootSlot] != kSixpackHalvingWeight) return false;
  halve_weights(weight);
  return true;
}

}  // namespace

void decode_tree_init(SixpackDecodeTree* tree) {
  tree->node[0] = 0;
  for (int s = kSixpackRootSlot; s <= kSixpackLastNode; ++s) {
    tree->node[s] = static_cast<uint16_t>(s);
    tree->weight[s] = 1;
  }
  tree->weight[0] = 0;
  tree->weight[kSixpackPastLeafSlot] = 0;
  tree->weight[kSixpackPastLeafSlot + 1] = 0;
  uint16_t lanes[kSixpackTableLevels];
  fill_table(tree, 2 * kSixpackRoot, 1, 0, lanes);
  fill_table(tree, 2 * kSixpackRoot + 1, 1, 1, lanes);
}

void decode_tree_adapt(SixpackDecodeTree* tree, const uint16_t* slots, int depth, unsigned prefix) {
  int16_t* weight = tree->weight;
  const int leaf = slots[depth - 1];
  weight[leaf] = wrap_sum(weight[leaf], 1);
  // A child of the root only counts: no pass, no halving test, no swap.
  if (depth == 1) return;
  bool halved = pass_to_root(weight, slots, depth - 1);
  for (int k = depth - 1; k >= 1; --k) {
    const int a = slots[k], b = slots[k - 1] ^ 1;
    if (weight[a] <= weight[b]) continue;
    exchange(tree, a, b);
    move_in_table(tree, k + 1, b, prefix);
    if (halved) {
      // The weights above are no longer sums: a whole pass, which may halve again.
      halved = pass_to_root(weight, slots, k);
    } else {
      // The total under the grandparent stays, so only the parent changes:
      // it now holds the uncle and the former sibling.
      weight[slots[k - 1]] = wrap_sum(weight[a], weight[a ^ 1]);
    }
  }
}

void decode_tree_exchange(SixpackDecodeTree* tree, const uint16_t* slots, int deepest,
                          unsigned prefix) {
  int16_t* weight = tree->weight;
  for (int k = deepest; k >= 1; --k) {
    const int a = slots[k], b = slots[k - 1] ^ 1;
    if (weight[a] <= weight[b]) continue;
    exchange(tree, a, b);
    move_in_table(tree, k + 1, b, prefix);
    weight[slots[k - 1]] = wrap_sum(weight[a], weight[a ^ 1]);
  }
}

void decode_tree_export(const SixpackDecodeTree* tree, SixpackModel* model) {
  model->parent[0] = model->parent[kSixpackRoot] = 0;
  model->weight[0] = 0;
  model->weight[kSixpackRoot] = tree->weight[kSixpackRootSlot];
  model->left_child[0] = model->right_child[0] = 0;
  for (int n = kSixpackRoot; n <= kSixpackLastInner; ++n) {
    for (int bit = 0; bit < 2; ++bit) {
      const int slot = 2 * n + bit;
      const int child = tree->node[slot];
      (bit ? model->right_child : model->left_child)[n] = static_cast<int16_t>(child);
      model->parent[child] = static_cast<int16_t>(n);
      model->weight[child] = tree->weight[slot];
    }
  }
}
