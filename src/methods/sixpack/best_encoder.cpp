#include "methods/sixpack/best_encoder.h"

#include <stdlib.h>
#include <string.h>

#include "methods/sixpack/best_parse.h"
#include "methods/sixpack/encoder.h"
#include "methods/sixpack/match_tree.h"
#include "methods/sixpack/slot_tree.h"

namespace {

// Positions parsed together: long enough that the block's end costs little,
// short enough that the tree's prices stay close to what the block will see.
constexpr int kBlock = 1 << 15;
// The prices change along a block: each trial takes them anew every this
// many bytes from the tree that the trial before left there, and prices each
// stretch between two of them by both.
constexpr int kPricesEvery = 1024;
constexpr int kPriceSnapshots = kBlock / kPricesEvery;
// Parses tried per block; the first is priced by the block's starting tree.
constexpr int kTrials = 3;
// Nodes a search of the match tree may visit.
constexpr int kMaxWalk = 64;
constexpr uint32_t kHistory = kSixpackMaxDistance;
constexpr uint32_t kBufferBytes = kHistory + kBlock + kSixpackMaxCopy;

struct BestEncoder {
  SixpackMatchTree matches;
  SixpackSlotTree code;   // the tree as the decoder will have it
  SixpackSlotTree trial;  // the same along a trial's parse
  SixpackGapTable gaps;
  // The input from position buffer_start on, up to loaded_end.
  uint8_t buffer[kBufferBytes];
  uint32_t buffer_start;
  uint32_t loaded_end;
  bool input_ended;
  // The copies of the block's positions.
  uint32_t first[kBlock + 1];
  SixpackMatch list[kBlock * kSixpackMaxMatches];
  SixpackPrices prices[kPriceSnapshots];
  uint32_t cost[kBlock + 1 + kSixpackParseOverrun];
  SixpackStep arrival[kBlock + 1 + kSixpackParseOverrun];
  SixpackStep steps[kBlock];
  SixpackStep kept[kBlock];
  SixpackBitWriter writer;
};

// Fills the buffer from the input as far as it goes.
void load(BestEncoder* e, InStream* in) {
  if (e->input_ended) return;
  uint32_t held = e->loaded_end - e->buffer_start;
  size_t got = stream_read(in, e->buffer + held, kBufferBytes - held);
  e->loaded_end += static_cast<uint32_t>(got);
  if (got < kBufferBytes - held) e->input_ended = true;
}

// Drops what lies farther back than a copy reaches from `pos`.
void slide(BestEncoder* e, uint32_t pos) {
  if (pos - e->buffer_start <= kHistory) return;
  uint32_t drop = pos - kHistory - e->buffer_start;
  memmove(e->buffer, e->buffer + drop, e->loaded_end - e->buffer_start - drop);
  e->buffer_start += drop;
}

// Enters [start, end) into the match tree and lists the copies of each.
// Inside a run (or a pattern whose length divides 64) a copy of 64 bytes with
// no gap is the cheapest there is; the positions it covers are entered
// without their lists, which would each hold one copy per length.
void find_copies(BestEncoder* e, uint32_t start, uint32_t end) {
  uint32_t count = 0;
  uint32_t listed_from = start;
  for (uint32_t pos = start; pos != end; ++pos) {
    e->first[pos - start] = count;
    uint32_t left = e->loaded_end - pos;
    if (left < kSixpackMinCopy) continue;
    int limit = left < kSixpackMaxCopy ? static_cast<int>(left) : kSixpackMaxCopy;
    const uint8_t* here = e->buffer + (pos - e->buffer_start);
    if (pos - start < listed_from - start) {
      match_tree_insert(&e->matches, here, pos, limit, nullptr);
      continue;
    }
    SixpackMatch* list = &e->list[count];
    int found = match_tree_insert(&e->matches, here, pos, limit, list);
    count += static_cast<uint32_t>(found);
    if (found > 0 && list[found - 1].length == kSixpackMaxCopy &&
        list[found - 1].distance == kSixpackMaxCopy)
      listed_from = pos + kSixpackMaxCopy;
  }
  e->first[end - start] = count;
}

void put_step(BestEncoder* e, const uint8_t* bytes, SixpackStep step) {
  SixpackBitWriter* writer = &e->writer;
  auto put = [writer](uint32_t code, int n) { sixpack_put_code(writer, code, n); };
  if (step.length == 1) {
    slot_tree_encode(&e->code, put, *bytes);
    return;
  }
  int extra = 0;
  int symbol = copy_symbol(&e->gaps, step.length, step.distance, &extra);
  slot_tree_encode(&e->code, put, symbol);
  sixpack_put_bits(writer, extra,
                   range_bits[(symbol - kSixpackFirstCopy) / kSixpackLengthsPerRange]);
}

// Steps that code the bytes of steps[u] at byte p (for a literal, those of
// the steps up to the end of a copy that starts there) and begin with another
// symbol: into `out`, their number into *made; returns how many steps they
// replace, 0 when there is no such way.
int recode_step(const BestEncoder* e, int p, const SixpackStep* steps, int count, int u,
                SixpackStep* out, int* made) {
  const SixpackStep step = steps[u];
  *made = 0;
  if (step.length > 1) {
    // A copy one shorter and its last byte, or literals.
    if (step.length > kSixpackMinCopy &&
        step.distance - (step.length - 1) <= static_cast<int>(kSixpackMaxGap)) {
      out[(*made)++] = {static_cast<uint16_t>(step.length - 1), step.distance};
      out[(*made)++] = {1, 0};
    } else {
      for (int k = 0; k < step.length; ++k) out[(*made)++] = {1, 0};
    }
    return 1;
  }
  // A literal: a copy from here that ends where a step ends.
  int covered = kSixpackMinCopy - 1;
  for (uint32_t k = e->first[p]; k < e->first[p + 1]; ++k) {
    const SixpackMatch m = e->list[k];
    int end = u, length = 0;
    for (int len = covered + 1; len <= m.length; ++len) {
      while (end < count && length < len) length += steps[end++].length;
      if (length == len && m.distance - len <= static_cast<int>(kSixpackMaxGap)) {
        out[(*made)++] = {static_cast<uint16_t>(len), m.distance};
        return end - u;
      }
    }
    covered = m.length;
  }
  return 0;
}

// Rewrites the kept parse where it would carry the root's weight past the
// halving weight: the root child's run is broken by another symbol where the
// root lands on it. A few symbols more once, against codes that would stay
// stale for a long time.
int avoid_root_jumps(BestEncoder* e, const uint8_t* bytes, int count) {
  constexpr int kFixes = 8;
  constexpr int kTries[] = {0, -1, 1, -2, 2, -3, 3};
  for (int fix = 0; fix < kFixes; ++fix) {
    SixpackRootJump jump;
    memcpy(&e->trial, &e->code, sizeof e->trial);
    parse_cost(&e->trial, bytes, e->kept, count, &e->gaps, nullptr, 1, &jump);
    if (jump.step < 0) return count;
    bool fixed = false;
    for (int delta : kTries) {
      int u = jump.step - jump.overshoot + delta;
      if (u < jump.run_start || u >= jump.step) continue;
      int p = 0;
      for (int k = 0; k < u; ++k) p += e->kept[k].length;
      SixpackStep repl[kSixpackMaxCopy];
      int made = 0;
      int replaced = recode_step(e, p, e->kept, count, u, repl, &made);
      if (replaced == 0) continue;
      memcpy(e->steps, e->kept, sizeof(SixpackStep) * static_cast<size_t>(u));
      int c = u;
      for (int k = 0; k < made; ++k) e->steps[c++] = repl[k];
      for (int k = u + replaced; k < count; ++k) e->steps[c++] = e->kept[k];
      SixpackRootJump after;
      memcpy(&e->trial, &e->code, sizeof e->trial);
      parse_cost(&e->trial, bytes, e->steps, c, &e->gaps, nullptr, 1, &after);
      if (after.step >= 0 && after.position <= jump.position) continue;
      memcpy(e->kept, e->steps, sizeof(SixpackStep) * static_cast<size_t>(c));
      count = c;
      fixed = true;
      break;
    }
    if (!fixed) return count;
  }
  return count;
}

// Parses the block at [start, end) in a few trials and codes the shortest.
void code_block(BestEncoder* e, uint32_t start, uint32_t end) {
  const int n = static_cast<int>(end - start);
  const uint8_t* bytes = e->buffer + (start - e->buffer_start);
  const SixpackBlockMatches matches = {e->first, e->list};
  const SixpackParseScratch scratch = {e->cost, e->arrival};
  prices_from_tree(&e->code, &e->prices[0]);
  int every = kBlock;  // the first trial: the starting prices throughout
  uint64_t kept_bits = UINT64_MAX;
  int kept_count = 0;
  for (int t = 0; t < kTrials; ++t) {
    int count = parse_block(bytes, n, matches, &e->gaps, e->prices, every, scratch, e->steps);
    memcpy(&e->trial, &e->code, sizeof e->trial);
    uint64_t bits =
        parse_cost(&e->trial, bytes, e->steps, count, &e->gaps, e->prices, kPricesEvery);
    every = kPricesEvery;
    blend_with_next(e->prices, (n - 1) / kPricesEvery + 1);
    if (bits < kept_bits) {
      kept_bits = bits;
      kept_count = count;
      memcpy(e->kept, e->steps, sizeof(SixpackStep) * static_cast<size_t>(count));
    }
  }
  kept_count = avoid_root_jumps(e, bytes, kept_count);
  for (int k = 0; k < kept_count; ++k) {
    put_step(e, bytes, e->kept[k]);
    bytes += e->kept[k].length;
  }
}

void run(BestEncoder* e, InStream* in) {
  load(e, in);
  uint32_t pos = kMatchTreeFirstPosition;
  while (pos != e->loaded_end) {
    uint32_t end = e->loaded_end - pos < kBlock ? e->loaded_end : pos + kBlock;
    find_copies(e, pos, end);
    code_block(e, pos, end);
    pos = end;
    slide(e, pos);
    load(e, in);
  }
}

}  // namespace

const size_t kSixpackBestMemory = sizeof(BestEncoder);

bool sixpack_best_encode_stream(EncoderInput* input, OutStream* out) {
  BestEncoder* e = static_cast<BestEncoder*>(malloc(sizeof(BestEncoder)));
  if (e == nullptr) return false;
  match_tree_init(&e->matches, kMaxWalk);
  slot_tree_init(&e->code);
  gap_table_init(&e->gaps);
  e->buffer_start = e->loaded_end = kMatchTreeFirstPosition;
  e->input_ended = false;
  sixpack_writer_init(&e->writer, out);
  run(e, input->in);
  SixpackBitWriter* writer = &e->writer;
  slot_tree_encode(
      &e->code, [writer](uint32_t code, int n) { sixpack_put_code(writer, code, n); },
      kSixpackEndSymbol);
  sixpack_finish_output(writer);
  free(e);
  return true;
}

bool compress_sixpack_best_buffer(const std::vector<uint8_t>& input, std::vector<uint8_t>* output) {
  return encode_vector(sixpack_best_encode_stream, input, output);
}
