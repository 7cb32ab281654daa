#include "methods/sixpack/decode_tree.h"

#include "methods/sixpack/decode_table.h"

namespace {

// Weights wrap modulo 65536 like the 16-bit counters they are.
inline int16_t wrap_sum(int x, int y) { return static_cast<int16_t>(x + y); }

// Each weight on its own, arithmetic shift: inner weights stop being sums.
void halve_weights(int16_t* weight) {
  for (int s = kSixpackRootSlot; s <= kSixpackLastNode; ++s)
    weight[s] = static_cast<int16_t>(weight[s] >> 1);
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
  for (int s = kSixpackPastLeafSlot; s < kSixpackTreeSlots; ++s) {
    tree->node[s] = kSixpackPastLeafSlot;
    tree->weight[s] = 0;
  }
  decode_table_fill(tree);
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
    decode_table_move(tree, k + 1, b, prefix);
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

void decode_tree_exchange(SixpackDecodeTree* tree, const uint16_t* slots, uint32_t beats,
                          unsigned prefix) {
  int16_t* weight = tree->weight;
  while (beats != 0) {
    const int k = 31 - __builtin_clz(beats);
    beats &= ~(1u << k);
    const int a = slots[k], b = slots[k - 1] ^ 1;
    exchange(tree, a, b);
    decode_table_move(tree, k + 1, b, prefix);
    // The total under the grandparent stays, so only the parent changes: it
    // now holds the uncle and the former sibling. Its own test is the only
    // one that changes.
    const int parent = slots[k - 1];
    weight[parent] = wrap_sum(weight[a], weight[a ^ 1]);
    if (k >= 2) {
      const uint32_t bit = 1u << (k - 1);
      beats = weight[parent] > weight[slots[k - 2] ^ 1] ? beats | bit : beats & ~bit;
    }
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

void decode_tree_import(SixpackDecodeTree* tree, const SixpackModel* model) {
  decode_tree_init(tree);
  tree->weight[kSixpackRootSlot] = model->weight[kSixpackRoot];
  for (int n = kSixpackRoot; n <= kSixpackLastInner; ++n) {
    for (int bit = 0; bit < 2; ++bit) {
      const int child = (bit ? model->right_child : model->left_child)[n];
      tree->node[2 * n + bit] = static_cast<uint16_t>(child);
      tree->weight[2 * n + bit] = model->weight[child];
    }
  }
  decode_table_fill(tree);
}
