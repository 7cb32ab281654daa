#include "methods/sixpack/slot_tree.h"

namespace {

// Each weight on its own, arithmetic shift: inner weights stop being sums.
void halve_weights(SixpackSlotTree* tree) {
  for (int s = kSixpackRootSlot; s <= kSixpackLastNode; ++s)
    tree->weight[s] = static_cast<int16_t>(tree->weight[s] >> 1);
}

// The node in slot a (a child of the node in slot a_parent, whose parent is
// in slot a_grandparent) trades places with its uncle, in slot a_parent ^ 1.
// Each takes its weight along; their children's parents change slot.
void exchange_with_uncle(SixpackSlotTree* tree, int a, int a_parent, int a_grandparent) {
  const int b = a_parent ^ 1;
  const int node_a = tree->node[a];
  const int node_b = tree->node[b];
  tree->node[a] = static_cast<uint16_t>(node_b);
  tree->node[b] = static_cast<uint16_t>(node_a);
  int16_t weight_a = tree->weight[a];
  tree->weight[a] = tree->weight[b];
  tree->weight[b] = weight_a;
  tree->slot[node_a] = static_cast<uint16_t>(b);
  tree->slot[node_b] = static_cast<uint16_t>(a);
  tree->parent_slot[node_a] = static_cast<uint16_t>(a_grandparent);
  tree->parent_slot[node_b] = static_cast<uint16_t>(a_parent);
  if (node_a <= kSixpackLastInner)
    tree->parent_slot[tree->node[2 * node_a]] = tree->parent_slot[tree->node[2 * node_a + 1]] =
        static_cast<uint16_t>(b);
  if (node_b <= kSixpackLastInner)
    tree->parent_slot[tree->node[2 * node_b]] = tree->parent_slot[tree->node[2 * node_b + 1]] =
        static_cast<uint16_t>(a);
}

// Sums from slot `from` (a level of the path) up to the root, then the halving test.
void pass_to_root(SixpackSlotTree* tree, int from, int depth) {
  const uint16_t* path = tree->path;
  int16_t* weight = tree->weight;
  for (int k = from; k < depth; ++k)
    weight[path[k + 1]] = static_cast<int16_t>(weight[path[k]] + weight[path[k] ^ 1]);
  if (weight[kSixpackRootSlot] == kSixpackHalvingWeight) halve_weights(tree);
}

}  // namespace

void slot_tree_init(SixpackSlotTree* tree) {
  for (int n = 0; n <= kSixpackLastNode; ++n) {
    tree->slot[n] = static_cast<uint16_t>(n);
    tree->parent_slot[n] = static_cast<uint16_t>(n / 2);
    tree->node[n] = static_cast<uint16_t>(n);
    tree->weight[n] = 1;
  }
}

void slot_tree_adapt_rare(SixpackSlotTree* tree, int depth, bool halving) {
  const uint16_t* path = tree->path;
  int16_t* weight = tree->weight;
  if (halving) halve_weights(tree);
  // Each node of the path below the root's children against its uncle.
  for (int k = 0; k + 2 <= depth; ++k) {
    const int a = path[k], a_parent = path[k + 1];
    if (weight[a] <= weight[a_parent ^ 1]) continue;
    exchange_with_uncle(tree, a, a_parent, path[k + 2]);
    if (halving) {
      // The weights are no longer sums: a whole pass, which may halve again.
      pass_to_root(tree, k, depth);
    } else {
      // The total under the grandparent stays, so only the parent changes:
      // it now holds the uncle and the former sibling.
      weight[a_parent] = static_cast<int16_t>(weight[a] + weight[a ^ 1]);
    }
  }
}

void slot_tree_export(const SixpackSlotTree* tree, SixpackModel* model) {
  model->parent[0] = model->parent[kSixpackRoot] = 0;
  model->weight[0] = 0;
  model->weight[kSixpackRoot] = tree->weight[kSixpackRootSlot];
  for (int n = 2; n <= kSixpackLastNode; ++n) {
    model->parent[n] = static_cast<int16_t>(tree->slot[n] >> 1);
    model->weight[n] = tree->weight[tree->slot[n]];
  }
  model->left_child[0] = model->right_child[0] = 0;
  for (int n = kSixpackRoot; n <= kSixpackLastInner; ++n) {
    model->left_child[n] = static_cast<int16_t>(tree->node[2 * n]);
    model->right_child[n] = static_cast<int16_t>(tree->node[2 * n + 1]);
  }
}
