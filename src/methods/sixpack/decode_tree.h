// The code tree of method 0 as the decoder keeps it: the same tree and the
// same adaptation as SixpackModel, laid out for a walk from the root. Every
// node sits in a slot of its parent, slot 2p for the child that a 0 bit
// reaches and 2p + 1 for the other (the root in slot 1); a weight is kept by
// slot, so a node's sibling is the slot beside it, and moving a node (with its
// subtree) changes two slots and nothing below them. A table by the next
// eight bits of input gives the slots of the first eight levels of the path at
// once, and where those bits end.
#pragma once

#include <stdint.h>

#include "methods/sixpack/model.h"

// Levels of the path that the table gives at once.
constexpr int kSixpackTableLevels = 8;
constexpr int kSixpackTableEntries = 1 << kSixpackTableLevels;
// The table's slot below a leaf: it takes stores, and the slot beside it,
// whose weight stays 0, stands for a sibling that adds nothing.
constexpr int kSixpackPastLeafSlot = kSixpackLastNode + 1;
constexpr int kSixpackTreeSlots = kSixpackPastLeafSlot + 2;

// An `end` entry: the node where the table's bits end (a leaf, or an inner
// node at depth 8) times 16, plus the depth of that node; kSixpackEndSlow set
// for a leaf that is a child of the root, whose count alone changes.
constexpr int kSixpackEndNodeShift = 4;
constexpr int kSixpackEndDepthMask = 15;
constexpr uint16_t kSixpackEndSlow = 0x8000;

struct SixpackDecodeTree {
  // Per eight bits of input, the slots of the nodes at depths 1 to 8 that
  // they lead through; kSixpackPastLeafSlot below the leaf.
  alignas(16) uint16_t path[kSixpackTableEntries][kSixpackTableLevels];
  uint16_t end[kSixpackTableEntries];
  uint16_t node[kSixpackLastNode + 1];  // per slot: the node in it
  int16_t weight[kSixpackTreeSlots];    // per slot: that node's weight, wrapping
};

// The initial tree (complete, every weight 1) and its table.
void decode_tree_init(SixpackDecodeTree* tree);

// The adaptation after the symbol whose path is slots[0..depth - 1] (slots[k]
// at depth k + 1, the leaf last), taken with the eight bits `prefix` first:
// the whole of it, step by step, for the cases the decoder's closed form
// leaves out (a code deeper than the table, a leaf under the root, a halving).
void decode_tree_adapt(SixpackDecodeTree* tree, const uint16_t* slots, int depth, unsigned prefix);

// The rest of the adaptation once the upward pass has been written and no
// halving is due: the exchanges up the path, of which `beats` tells where the
// pass found a node heavier than its uncle (bit k for the node at slots[k],
// k from 1 to 31), then the table brought up to date.
void decode_tree_exchange(SixpackDecodeTree* tree, const uint16_t* slots, uint32_t beats,
                          unsigned prefix);

// Writes the tree into a model's four arrays, as the model's own decode_symbol
// would have left them.
void decode_tree_export(const SixpackDecodeTree* tree, SixpackModel* model);
// The other way, with the table built for it: the tree of any model that
// holds a whole tree (every node below the root reached once).
void decode_tree_import(SixpackDecodeTree* tree, const SixpackModel* model);
