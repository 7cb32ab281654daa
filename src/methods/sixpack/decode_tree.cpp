#include "methods/sixpack/decode_tree.h"

namespace {

// Weights wrap modulo 65536 like the 16-bit counters they are.
inline int16_t wrap_sum(int x, int y) { return static_cast<int16_t>(x + y); }

// Each weight on its own, arithmetic shift: inner weights stop being sums.
void halve_weights(int16_t* weight) {
  for (int s = kSixpackRootSlot; s <= kSixpackLastNode; ++s)
    weight[s] = static_cast<int16_t>(weight[s] >> 1);
}

// The table's entries for the inputs whose first `depth` bits are `prefix`,
// which lead to `slot`: from that level down, the slots of the subtree.
void fill_table(SixpackDecodeTree* tree, int slot, int depth, unsigned prefix) {
  const int count = 1 << (kSixpackTableLevels - depth);
  uint16_t(*path)[kSixpackTableLevels] = tree->path + (prefix << (kSixpackTableLevels - depth));
  for (int i = 0; i < count; ++i) path[i][depth - 1] = static_cast<uint16_t>(slot);
  const int n = tree->node[slot];
  if (n <= kSixpackLastInner && depth < kSixpackTableLevels) {
    fill_table(tree, 2 * n, depth + 1, 2 * prefix);
    fill_table(tree, 2 * n + 1, depth + 1, 2 * prefix + 1);
    return;
  }
  uint16_t end = static_cast<uint16_t>((n << kSixpackEndNodeShift) | depth);
  if (n <= kSixpackLastInner || depth == 1) end |= kSixpackEndSlow;
  uint16_t* ends = tree->end + (prefix << (kSixpackTableLevels - depth));
  for (int i = 0; i < count; ++i) {
    ends[i] = end;
    for (int k = depth; k < kSixpackTableLevels; ++k) path[i][k] = kSixpackPastLeafSlot;
  }
}

// The table under the node in `slot`, at `depth` (0 for the root) on the
// path of the input bits `prefix` (the first eight).
void refill_table(SixpackDecodeTree* tree, int slot, int depth, unsigned prefix) {
  if (depth >= kSixpackTableLevels) return;
  const int n = tree->node[slot];
  unsigned here = prefix >> (kSixpackTableLevels - depth);
  fill_table(tree, 2 * n, depth + 1, 2 * here);
  fill_table(tree, 2 * n + 1, depth + 1, 2 * here + 1);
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

// Slot of the grandparent of the node at index k of the path.
inline int grandparent(const uint16_t* slots, int k) {
  return k >= 2 ? slots[k - 2] : kSixpackRootSlot;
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
  refill_table(tree, kSixpackRootSlot, 0, 0);
}

void decode_tree_adapt(SixpackDecodeTree* tree, const uint16_t* slots, int depth, unsigned prefix) {
  int16_t* weight = tree->weight;
  const int leaf = slots[depth - 1];
  weight[leaf] = wrap_sum(weight[leaf], 1);
  // A child of the root only counts: no pass, no halving test, no swap.
  if (depth == 1) return;
  bool halved = pass_to_root(weight, slots, depth - 1);
  int shallowest = -1;
  for (int k = depth - 1; k >= 1; --k) {
    const int a = slots[k], b = slots[k - 1] ^ 1;
    if (weight[a] <= weight[b]) continue;
    exchange(tree, a, b);
    shallowest = k;
    if (halved) {
      // The weights above are no longer sums: a whole pass, which may halve again.
      halved = pass_to_root(weight, slots, k);
    } else {
      // The total under the grandparent stays, so only the parent changes:
      // it now holds the uncle and the former sibling.
      weight[slots[k - 1]] = wrap_sum(weight[a], weight[a ^ 1]);
    }
  }
  if (shallowest >= 0) refill_table(tree, grandparent(slots, shallowest), shallowest - 1, prefix);
}

void decode_tree_exchange(SixpackDecodeTree* tree, const uint16_t* slots, int deepest,
                          unsigned prefix) {
  int16_t* weight = tree->weight;
  int shallowest = deepest;
  for (int k = deepest; k >= 1; --k) {
    const int a = slots[k], b = slots[k - 1] ^ 1;
    if (weight[a] <= weight[b]) continue;
    exchange(tree, a, b);
    weight[slots[k - 1]] = wrap_sum(weight[a], weight[a ^ 1]);
    shallowest = k;
  }
  refill_table(tree, grandparent(slots, shallowest), shallowest - 1, prefix);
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
