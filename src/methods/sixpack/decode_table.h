// The decoder's table of the first eight levels of the code tree (the `path`
// and `end` entries of SixpackDecodeTree): built from the tree, and kept
// current after an exchange by moving entries rather than walking the tree.
#pragma once

#include "methods/sixpack/decode_layout.h"

// Every entry, from the tree as it stands.
void decode_table_fill(SixpackDecodeTree* tree);

// After the node at `depth` (2 or more) on the path of the input bits
// `prefix` (the first eight) traded places with its uncle, now in
// `uncle_slot`: the entries that led through the uncle now lead through the
// node one level higher, and those that led through the node lead through the
// uncle one level lower. Nothing changes for an uncle below the table.
void decode_table_move_within(SixpackDecodeTree* tree, int depth, int uncle_slot, unsigned prefix);
// The same for any depth: most exchanges are below the table, and take no call.
inline void decode_table_move(SixpackDecodeTree* tree, int depth, int uncle_slot, unsigned prefix) {
  if (depth <= kSixpackTableLevels + 1) decode_table_move_within(tree, depth, uncle_slot, prefix);
}
