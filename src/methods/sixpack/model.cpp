#include "methods/sixpack/model.h"

#include <stdlib.h>

namespace {

constexpr int kNodeSlots = kSixpackLastNode + 1;
constexpr int kInnerSlots = kSixpackLastInner + 1;

// Weights wrap modulo 65536 like the 16-bit counters they are.
inline int16_t wrap_sum(int x, int y) { return static_cast<int16_t>(x + y); }

inline int sibling_of(const SixpackModel* m, int node, int parent) {
  return m->left_child[parent] ^ m->right_child[parent] ^ node;
}

// Each weight on its own, arithmetic shift: inner weights stop being sums.
void halve_weights(int16_t* weight) {
  for (int n = kSixpackRoot; n <= kSixpackLastNode; ++n)
    weight[n] = static_cast<int16_t>(weight[n] >> 1);
}

void init_ranges(SixpackModel* model) {
  int total = 0;
  for (int r = 0; r < kSixpackRanges; ++r) {
    model->range_base[r] = static_cast<int16_t>(total);
    total += 1 << range_bits[r];
    model->range_limit[r] = static_cast<int16_t>(total - 1);
  }
  model->max_gap = static_cast<int16_t>(total - 1);
  model->ring_size = static_cast<int16_t>(model->max_gap + kSixpackMaxCopy);
}

}  // namespace

bool sixpack_model_allocate(SixpackModel* model) {
  void* block = malloc(sizeof(int16_t) * (2 * kInnerSlots + 2 * kNodeSlots));
  if (block == nullptr) return false;
  model->left_child = static_cast<int16_t*>(block);
  model->right_child = model->left_child + kInnerSlots;
  model->parent = model->right_child + kInnerSlots;
  model->weight = model->parent + kNodeSlots;
  return true;
}

void sixpack_model_release(SixpackModel* model) {
  free(model->left_child);
  model->left_child = model->right_child = model->parent = model->weight = nullptr;
}

void init_sixpack_model(SixpackModel* model) {
  model->parent[0] = model->parent[kSixpackRoot] = 0;
  model->weight[0] = 0;
  for (int n = kSixpackRoot; n <= kSixpackLastNode; ++n) model->weight[n] = 1;
  for (int n = 2; n <= kSixpackLastNode; ++n) model->parent[n] = static_cast<int16_t>(n / 2);
  model->left_child[0] = model->right_child[0] = 0;
  for (int n = kSixpackRoot; n <= kSixpackLastInner; ++n) {
    model->left_child[n] = static_cast<int16_t>(2 * n);
    model->right_child[n] = static_cast<int16_t>(2 * n + 1);
  }
  init_ranges(model);
}

bool propagate_weights(SixpackModel* model, int a, int b) {
  int16_t* weight = model->weight;
  for (;;) {
    int up = model->parent[a];
    weight[up] = wrap_sum(weight[a], weight[b]);
    a = up;
    if (a == kSixpackRoot) break;
    b = sibling_of(model, a, model->parent[a]);
  }
  if (weight[kSixpackRoot] != kSixpackHalvingWeight) return false;
  halve_weights(weight);
  return true;
}

namespace {

// Exchanges a (nodes[k]) with its uncle b, the other child of nodes[k - 2].
// Returns c, a's former sibling, which stays under nodes[k - 1].
int exchange_with_uncle(SixpackModel* model, const SixpackPath& path, int k) {
  int16_t* left = model->left_child;
  int16_t* right = model->right_child;
  int a = path.nodes[k];
  int ua = path.nodes[k - 1];
  int uua = path.nodes[k - 2];
  int b = path.siblings[k - 1];
  if (left[uua] == b)
    left[uua] = static_cast<int16_t>(a);
  else
    right[uua] = static_cast<int16_t>(a);
  if (left[ua] == a)
    left[ua] = static_cast<int16_t>(b);
  else
    right[ua] = static_cast<int16_t>(b);
  model->parent[b] = static_cast<int16_t>(ua);
  model->parent[a] = static_cast<int16_t>(uua);
  path.siblings[k - 1] = static_cast<int16_t>(a);
  return path.siblings[k];
}

// The adaptation step by step: the whole upward pass, the halving, then each
// exchange followed by a full pass of its own.
void adapt_with_halving(SixpackModel* model, const SixpackPath& path) {
  int16_t* weight = model->weight;
  for (int k = path.depth; k >= 1; --k)
    weight[path.nodes[k - 1]] = wrap_sum(weight[path.nodes[k]], weight[path.siblings[k]]);
  halve_weights(weight);
  for (int k = path.depth; k >= 2; --k) {
    int a = path.nodes[k];
    int b = path.siblings[k - 1];
    if (weight[a] <= weight[b]) continue;
    int c = exchange_with_uncle(model, path, k);
    propagate_weights(model, b, c);
  }
}

}  // namespace

void adapt_along_path(SixpackModel* model, const SixpackPath& path) {
  int16_t* weight = model->weight;
  const int16_t* nodes = path.nodes;
  const int16_t* siblings = path.siblings;
  int leaf = nodes[path.depth];
  weight[leaf] = wrap_sum(weight[leaf], 1);
  // A child of the root only counts: no pass, no halving test, no swap.
  if (path.depth == 1) return;
  if (wrap_sum(weight[leaf], path.sibling_weights) == kSixpackHalvingWeight) {
    adapt_with_halving(model, path);
    return;
  }
  // Without a halving, the upward pass and the exchanges can share one sweep
  // from the leaf up: each sum is taken before the node's own test, an
  // exchange keeps the total under the grandparent, so every node above gets
  // the sum the separate pass would give, and only the parent's weight changes.
  int16_t carried = weight[leaf];  // weight of nodes[k], kept out of memory
  for (int k = path.depth; k >= 2; --k) {
    int16_t sum = wrap_sum(carried, weight[siblings[k]]);
    int b = siblings[k - 1];
    if (carried > weight[b]) {
      int c = exchange_with_uncle(model, path, k);
      sum = wrap_sum(weight[b], weight[c]);
    }
    weight[nodes[k - 1]] = sum;
    carried = sum;
  }
  weight[kSixpackRoot] = wrap_sum(carried, weight[siblings[1]]);
}
