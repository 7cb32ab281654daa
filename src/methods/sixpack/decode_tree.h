// The decoder's code tree (laid out in decode_layout.h): its initial form and
// the adaptation's cases that the decoder's closed form leaves to it.
#pragma once

#include <stdint.h>

#include "methods/sixpack/decode_layout.h"
#include "methods/sixpack/model.h"

// The initial tree (complete, every weight 1) and its table.
void decode_tree_init(SixpackDecodeTree* tree);

// The adaptation after the symbol whose path is slots[0..depth - 1] (slots[k]
// at depth k + 1, the leaf last), taken with the eight bits `prefix` first:
// the whole of it, step by step, for the cases the decoder's closed form
// leaves out (a leaf under the root, a halving, a code longer than the fast
// path walks).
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
