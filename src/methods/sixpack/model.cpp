#include "methods/sixpack/model.h"

#include <stdlib.h>

const int16_t range_bits[kSixpackRanges] = {4, 6, 8, 10, 12, 14};

namespace {

constexpr int kNodeSlots = kSixpackLastNode + 1;
constexpr int kInnerSlots = kSixpackLastInner + 1;
constexpr int16_t kHalvingWeight = 2000;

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

}  // namespace

bool sixpack_model_allocate(SixpackModel* model) {
  int16_t* block =
      static_cast<int16_t*>(malloc(sizeof(int16_t) * (2 * kInnerSlots + 2 * kNodeSlots)));
  if (block == nullptr) return false;
  model->left_child = block;
  model->right_child = block + kInnerSlots;
  model->parent = block + 2 * kInnerSlots;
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
  int total = 0;
  for (int r = 0; r < kSixpackRanges; ++r) {
    model->range_base[r] = static_cast<int16_t>(total);
    total += 1 << range_bits[r];
    model->range_limit[r] = static_cast<int16_t>(total - 1);
  }
  model->max_gap = static_cast<int16_t>(total - 1);
  model->ring_size = static_cast<int16_t>(model->max_gap + kSixpackMaxCopy);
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
  if (weight[kSixpackRoot] != kHalvingWeight) return false;
  halve_weights(weight);
  return true;
}

void adapt_along_path(SixpackModel* model, const int16_t* nodes, int depth) {
  int16_t* weight = model->weight;
  int16_t* left = model->left_child;
  int16_t* right = model->right_child;
  int leaf = nodes[depth];
  weight[leaf] = wrap_sum(weight[leaf], 1);
  // A child of the root only counts: no pass, no halving test, no swap.
  if (depth == 1) return;

  // The upward pass, along the known path.
  int16_t sum = weight[leaf];
  for (int i = depth - 1; i >= 0; --i) {
    sum = wrap_sum(sum, weight[sibling_of(model, nodes[i + 1], nodes[i])]);
    weight[nodes[i]] = sum;
  }
  bool halved = false;
  if (weight[kSixpackRoot] == kHalvingWeight) {
    halve_weights(weight);
    halved = true;
  }

  // Each node on the path against its uncle, from the leaf up to the last one
  // whose grandparent is the root.
  for (int k = depth; k >= 2; --k) {
    int a = nodes[k];
    int ua = nodes[k - 1];
    int uua = nodes[k - 2];
    int b = sibling_of(model, ua, uua);
    if (weight[a] <= weight[b]) continue;
    if (left[uua] == b)
      left[uua] = static_cast<int16_t>(a);
    else
      right[uua] = static_cast<int16_t>(a);
    int c;
    if (left[ua] == a) {
      left[ua] = static_cast<int16_t>(b);
      c = right[ua];
    } else {
      right[ua] = static_cast<int16_t>(b);
      c = left[ua];
    }
    model->parent[b] = static_cast<int16_t>(ua);
    model->parent[a] = static_cast<int16_t>(uua);
    if (halved) {
      propagate_weights(model, b, c);
    } else {
      // The pass left every sum on the path exact, and the exchange keeps the
      // total under uua: only ua's weight changes, the root keeps a weight
      // that is not 2000, so the full pass would halve nothing.
      weight[ua] = wrap_sum(weight[b], weight[c]);
    }
  }
}

void adapt_model(SixpackModel* model, int symbol) {
  int16_t nodes[kSixpackMaxDepth + 1];
  int first = trace_symbol_path(model, symbol, nodes);
  adapt_along_path(model, nodes + first, kSixpackMaxDepth - first);
}
