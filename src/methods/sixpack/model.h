// The adaptive code tree of method 0, shared by the decoder and the compressor.
// Both apply the same adaptation after every symbol, so the tree is never
// stored: every rule here (16-bit wrapping weights, signed comparisons, the
// halving at a root weight of exactly 2000) is part of the stream format.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Symbols: 0..255 literal bytes, 256 the end, 257..628 copies (6 ranges of 62
// lengths, 3 to 64).
constexpr int kSixpackSymbols = 629;
constexpr int kSixpackEndSymbol = 256;
constexpr int kSixpackFirstCopy = 257;
constexpr int kSixpackLengthsPerRange = 62;
constexpr int kSixpackMinCopy = 3;
constexpr int kSixpackMaxCopy = 64;
constexpr int kSixpackRanges = 6;

// Nodes 1..628 are inner nodes (1 is the root), 629..1257 the leaves; the leaf
// of symbol s is node s + kSixpackFirstLeaf for the whole run.
constexpr int kSixpackRoot = 1;
constexpr int kSixpackLastInner = 628;
constexpr int kSixpackFirstLeaf = 629;
constexpr int kSixpackLastNode = 1257;
// The code tree laid out by slot (the compressor's and the decoder's forms):
// the child of node p that a 0 bit reaches sits in slot 2p, the other in
// slot 2p + 1, and the root in this one.
constexpr int kSixpackRootSlot = 1;
// Every weight is halved when an upward pass ends with the root at exactly this.
constexpr int16_t kSixpackHalvingWeight = 2000;
// Longest path the tree can have: one leaf below every inner node.
constexpr int kSixpackMaxDepth = kSixpackLastInner;

// Extra bits after a copy symbol of each range.
constexpr int16_t range_bits[kSixpackRanges] = {4, 6, 8, 10, 12, 14};
// The smallest gap of range r: as many as the ranges before it carry.
constexpr int sixpack_range_base(int r) {
  int total = 0;
  for (int k = 0; k < r; ++k) total += 1 << range_bits[k];
  return total;
}
// The window both sides keep: the largest gap and the longest copy.
constexpr int kSixpackRingSize = sixpack_range_base(kSixpackRanges) - 1 + kSixpackMaxCopy;

struct SixpackModel {
  // Indexed by node number; element 0 unused. right_child lies directly after
  // left_child (right_child == left_child + kSixpackFirstLeaf), so a bit b
  // selects a child as left_child[n + b * kSixpackFirstLeaf].
  int16_t* parent;       // 1258 entries
  int16_t* weight;       // 1258 entries, 16-bit two's complement, wrapping
  int16_t* left_child;   // 629 entries
  int16_t* right_child;  // 629 entries
  // Copy ranges, recomputed by init_sixpack_model.
  int16_t range_base[kSixpackRanges];
  int16_t range_limit[kSixpackRanges];
  int16_t max_gap;
  int16_t ring_size;
};

// One heap block for the four arrays. False when it cannot be allocated
// (nothing is then held).
bool sixpack_model_allocate(SixpackModel* model);
void sixpack_model_release(SixpackModel* model);

// The initial tree (complete, every weight 1) and the range values.
void init_sixpack_model(SixpackModel* model);

// The path of one symbol: nodes[0] is the root, nodes[depth] the symbol's
// leaf, and siblings[k] the other child of nodes[k - 1] (k >= 1).
// sibling_weights is the wrapping sum of the siblings' weights, which tells
// before the upward pass whether it will end on the halving weight.
struct SixpackPath {
  int16_t* nodes;
  int16_t* siblings;
  int depth;
  int sibling_weights;
};

// Adaptation after the symbol whose path is given; the path is scratch.
void adapt_along_path(SixpackModel* model, const SixpackPath& path);
// Rewrites the weights from a's parent up to the root (b is a's sibling) and
// halves every weight when the root ends at exactly 2000. True if it halved.
bool propagate_weights(SixpackModel* model, int a, int b);

// Takes one bit per call of get_bit() (0 or 1) from the root down, adapts the
// model and returns the symbol.
template <class GetBit>
__attribute__((always_inline)) inline int decode_symbol(SixpackModel* model, GetBit&& get_bit) {
  int16_t nodes[kSixpackMaxDepth + 1];
  int16_t siblings[kSixpackMaxDepth + 1];
  const int16_t* child = model->left_child;
  const int16_t* weight = model->weight;
  int n = kSixpackRoot;
  int depth = 0;
  int sibling_weights = 0;
  nodes[0] = static_cast<int16_t>(n);
  while (n <= kSixpackLastInner) {
    int bit = get_bit();
    ++depth;
    int sibling = child[n + (bit ^ 1) * kSixpackFirstLeaf];
    siblings[depth] = static_cast<int16_t>(sibling);
    sibling_weights += weight[sibling];
    n = child[n + bit * kSixpackFirstLeaf];
    nodes[depth] = static_cast<int16_t>(n);
  }
  SixpackPath path = {nodes, siblings, depth, sibling_weights};
  adapt_along_path(model, path);
  return n - kSixpackFirstLeaf;
}

// Fills the path of `symbol` into nodes[first..kSixpackMaxDepth] (the root at
// `first`, the leaf last) and the siblings beside it, following the parent
// links; returns the path.
inline SixpackPath trace_symbol_path(const SixpackModel* model, int symbol, int16_t* nodes,
                                     int16_t* siblings) {
  int first = kSixpackMaxDepth;
  int a = symbol + kSixpackFirstLeaf;
  int sibling_weights = 0;
  nodes[first] = static_cast<int16_t>(a);
  while (a != kSixpackRoot) {
    int up = model->parent[a];
    int sibling = model->left_child[up] ^ model->right_child[up] ^ a;
    siblings[first] = static_cast<int16_t>(sibling);
    sibling_weights += model->weight[sibling];
    nodes[--first] = static_cast<int16_t>(up);
    a = up;
  }
  return {nodes + first, siblings + first, kSixpackMaxDepth - first, sibling_weights};
}

// Hands the symbol's bits to put_bits(code, count), root's branch first:
// count (1 to 32) bits a call, the first of them the most significant of code.
// Then adapts. (The compressor codes with SixpackSlotTree, which gives the
// same bits and the same tree faster.)
template <class PutBits>
inline void encode_symbol(SixpackModel* model, PutBits&& put_bits, int symbol) {
  int16_t nodes[kSixpackMaxDepth + 1];
  int16_t siblings[kSixpackMaxDepth + 1];
  SixpackPath path = trace_symbol_path(model, symbol, nodes, siblings);
  uint32_t word = 0;
  int count = 0;
  for (int k = 1; k <= path.depth; ++k) {
    word = (word << 1) | (model->right_child[path.nodes[k - 1]] == path.nodes[k] ? 1u : 0u);
    if (++count == 32 || k == path.depth) {
      put_bits(word, count);
      word = 0;
      count = 0;
    }
  }
  adapt_along_path(model, path);
}
