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
  // Per slot: the node in it. The spare slots are there for the table's
  // moves, whose selects read below either choice and drop one.
  uint16_t node[kSixpackTreeSlots];
  int16_t weight[kSixpackTreeSlots];  // per slot: that node's weight, wrapping
};
