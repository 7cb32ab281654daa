// The parse of one block for the smallest method-0 stream: what each symbol
// costs under the adaptive tree, the cheapest way through the block at those
// costs, and what a way through costs once the tree adapts along it.
#pragma once

#include <stdint.h>

#include "methods/sixpack/match_tree.h"
#include "methods/sixpack/slot_tree.h"

// Lengths the parse may look at past the last one of a group of copies
// (it reads their prices and the costs of their positions, and leaves them).
constexpr int kSixpackParseOverrun = 3;

// Bits of every symbol's code in one state of the tree, and of each copy
// with its extra bits by range and length.
struct SixpackPrices {
  uint16_t bits[kSixpackSymbols];
  uint16_t copy[kSixpackRanges][kSixpackMaxCopy + 1 + kSixpackParseOverrun];
};

void prices_from_tree(const SixpackSlotTree* tree, SixpackPrices* prices);

// Each of the `count` prices becomes the mean of itself and the next (the
// last stays): what a symbol costs over the stretch between two states.
void blend_with_next(SixpackPrices* prices, int count);

// One symbol of a parse: a literal (length 1) or a copy.
struct SixpackStep {
  uint16_t length;
  uint16_t distance;
};

// The range that carries each gap, and the extra bits of each range.
struct SixpackGapTable {
  uint8_t range_of_gap[kSixpackMaxGap + 1];
  int16_t range_base[kSixpackRanges];
};

void gap_table_init(SixpackGapTable* table);

// The symbol and the extra bits' value of a copy.
inline int copy_symbol(const SixpackGapTable* table, int length, int distance, int* extra) {
  int gap = distance - length;
  int r = table->range_of_gap[gap];
  *extra = gap - table->range_base[r];
  return kSixpackFirstCopy + kSixpackLengthsPerRange * r + (length - kSixpackMinCopy);
}

// The copies that start at each position of a block: those of position i are
// list[first[i]] to list[first[i + 1] - 1].
struct SixpackBlockMatches {
  const uint32_t* first;
  const SixpackMatch* list;
};

// Room for the parse of n positions: n + 1 + kSixpackParseOverrun entries each.
struct SixpackParseScratch {
  uint32_t* cost;        // bits to reach each position
  SixpackStep* arrival;  // the step that reaches it so cheaply
};

// The cheapest way through the n bytes at `bytes`, the symbols priced by
// prices[i / prices_every] at position i; into `steps` (room for n), front to
// back. Returns the number of steps.
int parse_block(const uint8_t* bytes, int n, const SixpackBlockMatches& matches,
                const SixpackGapTable* gaps, const SixpackPrices* prices, int prices_every,
                const SixpackParseScratch& scratch, SixpackStep* steps);

// Where the root's weight first passed over the halving weight without
// stopping on it: from then on nothing halves until the 16-bit weight wraps
// round to it again, tens of thousands of symbols later, and the codes keep
// old counts meanwhile. That happens when a child of the root is coded a few
// times in a row (its weight grows, the root's does not) and the next pass
// adds them all at once.
struct SixpackRootJump {
  int step;       // the step whose pass jumped; -1: none
  int position;   // its byte
  int overshoot;  // how far past the halving weight
  int run_start;  // the first of the root child's codings just before it
};

// The bits the steps take when coded from `tree` (changed along the way),
// with the prices at every multiple of prices_every bytes into `prices` (the
// first at byte 0) when it is not null, and the first jump into `jump` when
// that is not null.
uint64_t parse_cost(SixpackSlotTree* tree, const uint8_t* bytes, const SixpackStep* steps,
                    int count, const SixpackGapTable* gaps, SixpackPrices* prices, int prices_every,
                    SixpackRootJump* jump = nullptr);
