#include "methods/sixpack/best_parse.h"

#include <string.h>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Above every sum of prices, and positive as a signed number, so that the
// vector compare below may take costs as signed.
constexpr uint32_t kUnreached = INT32_MAX;

// The prices at `pos` and at every later multiple of `every` that a parse
// reaches first inside a copy, up to `end`.
void take_prices(const SixpackSlotTree* tree, int pos, int every, int* next,
                 SixpackPrices* prices) {
  while (*next * every <= pos) prices_from_tree(tree, &prices[(*next)++]);
}

// Lengths lo to hi at one distance, from a position reached at `here` bits;
// cost and arrival start at that position. The range follows the gap, which
// falls as the length grows: one stretch of lengths per range.
inline void relax_copies(uint32_t here, int distance, int lo, int hi, const SixpackGapTable* gaps,
                         const SixpackPrices* p, uint32_t* cost, SixpackStep* arrival) {
  if (distance - lo > static_cast<int>(kSixpackMaxGap)) lo = distance - kSixpackMaxGap;
  while (lo <= hi) {
    const int r = gaps->range_of_gap[distance - lo];
    // The longest length whose gap still lies in range r.
    int last = distance - gaps->range_base[r];
    if (last > hi) last = hi;
    const uint16_t* price = p->copy[r];
    int len = lo;
#if defined(__SSE2__)
    // Four lengths at a time, the last group masked: the cheaper cost and its
    // step, without a branch. (Runs give many stretches of one length: those
    // are done one by one.)
    if (last - lo >= 2) {
      const __m128i base = _mm_set1_epi32(static_cast<int>(here));
      const __m128i zero = _mm_setzero_si128();
      const __m128i step_distance = _mm_set1_epi32(distance << 16);
      const __m128i beyond = _mm_set1_epi32(last + 1);
      __m128i lengths = _mm_add_epi32(_mm_set1_epi32(lo), _mm_set_epi32(3, 2, 1, 0));
      for (; len <= last; len += 4) {
        __m128i prices4 = _mm_unpacklo_epi16(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(price + len)), zero);
        __m128i c = _mm_add_epi32(base, prices4);
        __m128i* old_cost = reinterpret_cast<__m128i*>(cost + len);
        __m128i* old_step = reinterpret_cast<__m128i*>(arrival + len);
        __m128i before = _mm_loadu_si128(old_cost);
        __m128i better =
            _mm_and_si128(_mm_cmplt_epi32(c, before), _mm_cmplt_epi32(lengths, beyond));
        __m128i steps = _mm_or_si128(lengths, step_distance);
        _mm_storeu_si128(old_cost,
                         _mm_or_si128(_mm_and_si128(better, c), _mm_andnot_si128(better, before)));
        _mm_storeu_si128(old_step,
                         _mm_or_si128(_mm_and_si128(better, steps),
                                      _mm_andnot_si128(better, _mm_loadu_si128(old_step))));
        lengths = _mm_add_epi32(lengths, _mm_set1_epi32(4));
      }
      len = last + 1;
    }
#endif
    for (; len <= last; ++len) {
      uint32_t c = here + price[len];
      if (c < cost[len]) {
        cost[len] = c;
        arrival[len] = {static_cast<uint16_t>(len), static_cast<uint16_t>(distance)};
      }
    }
    lo = last + 1;
  }
}

}  // namespace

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
      prices->bits[n - kSixpackFirstLeaf] = depth;
      continue;
    }
    for (int b = 0; b < 2; ++b) {
      nodes[top] = tree->node[2 * n + b];
      depths[top++] = static_cast<uint16_t>(depth + 1);
    }
  }
  memset(prices->copy, 0, sizeof prices->copy);
  for (int r = 0; r < kSixpackRanges; ++r)
    for (int len = kSixpackMinCopy; len <= kSixpackMaxCopy; ++len)
      prices->copy[r][len] = static_cast<uint16_t>(
          prices->bits[kSixpackFirstCopy + kSixpackLengthsPerRange * r + len - kSixpackMinCopy] +
          range_bits[r]);
}

void blend_with_next(SixpackPrices* prices, int count) {
  for (int k = 0; k + 1 < count; ++k) {
    uint16_t* a = prices[k].bits;
    const uint16_t* b = prices[k + 1].bits;
    for (int s = 0; s < kSixpackSymbols; ++s) a[s] = static_cast<uint16_t>((a[s] + b[s] + 1) / 2);
    uint16_t* ac = &prices[k].copy[0][0];
    const uint16_t* bc = &prices[k + 1].copy[0][0];
    for (size_t c = 0; c < sizeof prices[k].copy / sizeof ac[0]; ++c)
      ac[c] = static_cast<uint16_t>((ac[c] + bc[c] + 1) / 2);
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
  for (int i = 1; i <= n + kSixpackParseOverrun; ++i) cost[i] = kUnreached;
  for (int i = 0; i < n; ++i) {
    const uint32_t here = cost[i];
    const SixpackPrices* p = &prices[i / prices_every];
    const uint16_t* bits = p->bits;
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
      relax_copies(here, m.distance, covered + 1, top, gaps, p, cost + i, arrival + i);
      covered = top;
    }
  }
  int count = 0;
  for (int pos = n; pos > 0; pos -= arrival[pos].length) steps[count++] = arrival[pos];
  std::reverse(steps, steps + count);
  return count;
}

uint64_t parse_cost(SixpackSlotTree* tree, const uint8_t* bytes, const SixpackStep* steps,
                    int count, const SixpackGapTable* gaps, SixpackPrices* prices, int prices_every,
                    SixpackRootJump* jump) {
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
    if (jump != nullptr && jump->step < 0 && root_child && root_before < kSixpackHalvingWeight) {
      // Any other symbol from here on would sum both children of the root at
      // or past the halving weight: the run must end here, whichever block
      // holds the symbol that will end it.
      const int leaf_slot = tree->slot[symbol + kSixpackFirstLeaf];
      if (tree->weight[leaf_slot] + tree->weight[leaf_slot ^ 1] + 1 >= kSixpackHalvingWeight)
        *jump = {k + 1, pos + step.length, 1, run_start};
    }
    slot_tree_encode(tree, add, symbol);
    if (step.length > 1)
      total += static_cast<uint64_t>(range_bits[gaps->range_of_gap[step.distance - step.length]]);
    const int16_t root_after = tree->weight[kSixpackRootSlot];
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
