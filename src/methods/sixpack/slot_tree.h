// The code tree of method 0 as the compressor keeps it: the same tree and the
// same adaptation as SixpackModel, laid out for a climb from a leaf. Every
// node sits in a slot of its parent, slot 2p for the child that a 0 bit
// reaches and 2p + 1 for the other (the root in slot 1), and a weight is kept
// by slot, so that a node's sibling and its sibling's weight are one load
// away and a climb takes one dependent load per two levels.
#pragma once

#include <stdint.h>

#include "methods/sixpack/model.h"

struct SixpackSlotTree {
  uint16_t slot[kSixpackLastNode + 1];         // per node: its slot
  uint16_t parent_slot[kSixpackLastNode + 1];  // per node: the slot of its parent
  uint16_t node[kSixpackLastNode + 1];         // per slot: the node in it
  int16_t weight[kSixpackLastNode + 1];        // per slot: that node's weight
  // The slots of the last symbol's path, from its leaf (0) to the root.
  uint16_t path[kSixpackMaxDepth + 1];
};

// The initial tree: node n in slot n, every weight 1.
void slot_tree_init(SixpackSlotTree* tree);

// The adaptation's rare cases, after the first upward pass of the climb that
// recorded `depth` levels in tree->path: a node beats its uncle, or the root
// ended the pass at the halving weight.
void slot_tree_adapt_rare(SixpackSlotTree* tree, int depth, bool halving);

// Writes the tree into a model's four arrays, as encode_symbol would have
// left them.
void slot_tree_export(const SixpackSlotTree* tree, SixpackModel* model);

// Hands the symbol's bits to put_bits(code, count), root's branch first, count
// (1 to 32) bits a call with the first of them the most significant; then
// adapts. Bits and tree are those of encode_symbol on SixpackModel.
template <class PutBits>
inline void slot_tree_encode(SixpackSlotTree* tree, PutBits&& put_bits, int symbol) {
  int16_t* weight = tree->weight;
  const uint16_t* parent_slot = tree->parent_slot;
  const int leaf = symbol + kSixpackFirstLeaf;
  int s = tree->slot[leaf];
  int up = parent_slot[leaf];
  if (up == kSixpackRootSlot) {
    // A child of the root only counts: no pass, no halving test, no swap.
    put_bits(static_cast<uint32_t>(s & 1), 1);
    weight[s] = static_cast<int16_t>(weight[s] + 1);
    return;
  }
  // One climb: the code (the edge above level k from the leaf in bit k, while
  // there are 64 bits for it), the upward pass, and whether a node beats its
  // uncle, which is the next level's sibling.
  uint16_t* path = tree->path;
  int16_t here = static_cast<int16_t>(weight[s] + 1);
  weight[s] = here;
  int16_t below = INT16_MIN;  // nothing below the leaf beats anything
  uint64_t code = 0;
  int depth = 0;
  bool beaten = false;
  for (;;) {
    path[depth] = static_cast<uint16_t>(s);
    int16_t sibling = weight[s ^ 1];
    code |= static_cast<uint64_t>(s & 1) << (depth & 63);
    beaten |= below > sibling;
    below = here;
    here = static_cast<int16_t>(here + sibling);
    weight[up] = here;
    ++depth;
    // Whether the parent is the root shows in s (a slot of the root), a load
    // sooner than in up.
    if ((s >> 1) == kSixpackRoot) break;
    int above = parent_slot[s >> 1];  // the slot of the grandparent
    s = up;
    up = above;
  }
  path[depth] = kSixpackRootSlot;
  if (depth <= 32) {
    put_bits(static_cast<uint32_t>(code), depth);
  } else if (depth <= 64) {
    put_bits(static_cast<uint32_t>(code >> 32), depth - 32);
    put_bits(static_cast<uint32_t>(code), 32);
  } else {
    uint32_t word = 0;
    int count = 0;
    for (int k = depth - 1; k >= 0; --k) {
      word = (word << 1) | (path[k] & 1u);
      if (++count == 32 || k == 0) {
        put_bits(word, count);
        word = 0;
        count = 0;
      }
    }
  }
  bool halving = here == kSixpackHalvingWeight;
  if (beaten || halving) slot_tree_adapt_rare(tree, depth, halving);
}
