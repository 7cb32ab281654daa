#include "methods/sixpack/best_parse.h"

#include <algorithm>
#include <stdio.h>
#include <stdlib.h>

namespace {

constexpr uint32_t kUnreached = UINT32_MAX;
constexpr int kPriceScale = 16;

// The prices at `pos` and at every later multiple of `every` that a parse
// reaches first inside a copy, up to `end`.
void take_prices(const SixpackSlotTree* tree, int pos, int every, int* next, SixpackPrices* prices) {
  while (*next * every <= pos) prices_from_tree(tree, &prices[(*next)++]);
}

}  // namespace

#include <math.h>
#include <stdlib.h>
static int kMode = getenv("BM") ? atoi(getenv("BM")) : 0;
uint16_t price_of(const SixpackSlotTree* tree, int n, int depth) {
  if (kMode == 0) return static_cast<uint16_t>(kPriceScale * depth);
  int w = tree->weight[tree->slot[n]];
  int root = tree->weight[1];
  if (w < 1) w = 1;
  if (root < w) root = w;
  double lg = log2(static_cast<double>(root) / w);
  if (kMode == 1) return static_cast<uint16_t>(kPriceScale * lg + 0.5);
  return static_cast<uint16_t>(kPriceScale * (lg + depth) / 2 + 0.5);
}

void prices_from_tree(const SixpackSlotTree* tree, SixpackPrices* prices) {
  // Depth first from the root; a node's children are in the slots 2n, 2n + 1.
  uint16_t nodes[kSixpackLastNode + 1];
  uint16_t depths[kSixpackLastNode + 1];
  int top = 0;
  nodes[top] = kSixpackRoot;
  depths[top++] = 0;
  while (top > 0) {
    int n = nodes[--top];
    uint16_t depth = depths[top];
    if (n > kSixpackLastInner) {
      prices->bits[n - kSixpackFirstLeaf] = price_of(tree, n, depth);
      continue;
    }
    for (int b = 0; b < 2; ++b) {
      nodes[top] = tree->node[2 * n + b];
      depths[top++] = static_cast<uint16_t>(depth + 1);
    }
  }
}

void gap_table_init(SixpackGapTable* table) {
  int base = 0;
  for (int r = 0; r < kSixpackRanges; ++r) {
    table->range_base[r] = static_cast<int16_t>(base);
    int end = base + (1 << range_bits[r]);
    for (int gap = base; gap < end; ++gap) table->range_of_gap[gap] = static_cast<uint8_t>(r);
    base = end;
  }
}

int parse_block(const uint8_t* bytes, int n, const SixpackBlockMatches& matches,
                const SixpackGapTable* gaps, const SixpackPrices* prices, int prices_every,
                const SixpackParseScratch& scratch, SixpackStep* steps) {
  uint32_t* cost = scratch.cost;
  SixpackStep* arrival = scratch.arrival;
  cost[0] = 0;
  for (int i = 1; i <= n; ++i) cost[i] = kUnreached;
  for (int i = 0; i < n; ++i) {
    const uint32_t here = cost[i];
    const uint16_t* bits = prices[i / prices_every].bits;
    if (here + bits[bytes[i]] < cost[i + 1]) {
      cost[i + 1] = here + bits[bytes[i]];
      arrival[i + 1] = {1, 0};
    }
    // Each length at the nearest distance that repeats it.
    const int room = n - i;
    int covered = kSixpackMinCopy - 1;
    for (uint32_t k = matches.first[i]; k < matches.first[i + 1] && covered < room; ++k) {
      const SixpackMatch m = matches.list[k];
      const int top = m.length < room ? m.length : room;
      for (int len = covered + 1; len <= top; ++len) {
        if (m.distance - len > static_cast<int>(kSixpackMaxGap)) continue;
        int extra = 0;
        int symbol = copy_symbol(gaps, len, m.distance, &extra);
        uint32_t c = here + bits[symbol] +
                     static_cast<uint32_t>(kPriceScale * range_bits[gaps->range_of_gap[m.distance - len]]);
        if (c < cost[i + len]) {
          cost[i + len] = c;
          arrival[i + len] = {static_cast<uint16_t>(len), m.distance};
        }
      }
      covered = top;
    }
  }
  int count = 0;
  for (int pos = n; pos > 0; pos -= arrival[pos].length) steps[count++] = arrival[pos];
  std::reverse(steps, steps + count);
  return count;
}

uint64_t parse_cost(SixpackSlotTree* tree, const uint8_t* bytes, const SixpackStep* steps,
                    int count, const SixpackGapTable* gaps, SixpackPrices* prices,
                    int prices_every, SixpackRootJump* jump) {
  uint64_t total = 0;
  int run_start = 0;
  if (jump != nullptr) jump->step = -1;
  auto add = [&total](uint32_t, int n) { total += static_cast<uint64_t>(n); };
  int pos = 0;
  int next = 0;
  for (int k = 0; k < count; ++k) {
    const SixpackStep step = steps[k];
    if (prices != nullptr) take_prices(tree, pos, prices_every, &next, prices);
    int extra = 0;
    int symbol =
        step.length == 1 ? bytes[pos] : copy_symbol(gaps, step.length, step.distance, &extra);
    const int16_t root_before = tree->weight[kSixpackRootSlot];
    const bool root_child = tree->parent_slot[symbol + kSixpackFirstLeaf] == kSixpackRootSlot;
    slot_tree_encode(tree, add, symbol);
    if (step.length > 1)
      total += static_cast<uint64_t>(range_bits[gaps->range_of_gap[step.distance - step.length]]);
    const int16_t root_after = tree->weight[kSixpackRootSlot];
    if (getenv("BDBG2") && jump && root_before < 2000 && root_after > 2000) fprintf(stderr, "J %d %d\n", root_before, root_after);
    if (jump != nullptr && jump->step < 0 && root_before < kSixpackHalvingWeight &&
        root_after > kSixpackHalvingWeight) {
      *jump = {k, pos, root_after - kSixpackHalvingWeight, run_start};
    }
    if (!root_child) run_start = k + 1;
    pos += step.length;
  }
  // Prices for positions inside the last copy too.
  if (prices != nullptr && pos > 0) take_prices(tree, pos - 1, prices_every, &next, prices);
  return total;
}
