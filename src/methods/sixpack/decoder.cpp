#include "methods/sixpack/decoder.h"

#include <stdio.h>
#include <stdlib.h>

#include "methods/sixpack/closed_form.h"
#include "methods/testing.h"

namespace {

// A copy writes whole 8-byte words, up to 64 bytes past the position.
constexpr int kCopySlack = kSixpackMaxCopy;

// Eight bytes, the first one on top, whatever the machine's byte order.
inline uint64_t load_be64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, sizeof v);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
}

// Fills the buffer to at least 56 bits (as many whole bytes as fit, straight
// from the input's buffer while it holds eight more, else through
// sixpack_top_up) and returns the first eight. When eight were there already,
// as after every symbol of the fast path, they are taken from before the fill,
// so that the table look-up does not wait for the input's load.
inline unsigned sixpack_reader_fill(SixpackBitReader* reader) {
  constexpr int kTop = 64 - kSixpackTableLevels;
  if (reader->in_bits_left < kSixpackTableLevels) {
    sixpack_reader_top_up(reader);
    return static_cast<unsigned>(reader->in_bits >> kTop);
  }
  const uint64_t kept = reader->in_bits;
  InStream* in = reader->in;
  if (in->end - in->next >= 8) {
    reader->in_bits |= load_be64(in->next) >> reader->in_bits_left;
    in->next += (63 - reader->in_bits_left) >> 3;
    reader->in_bits_left |= 56;
  } else if (reader->in_bits_left < 56) {
    sixpack_reader_top_up(reader);
  }
  return static_cast<unsigned>(kept >> kTop);
}

// back >= length, so each word's bytes that count come from before `to`; the
// bytes past `length` are overwritten later.
inline void copy_word(uint8_t* to, const uint8_t* from) {
  uint64_t word;
  memcpy(&word, from, sizeof word);
  memcpy(to, &word, sizeof word);
}

// The first 32 bytes without a branch: most copies are shorter.
inline void copy_words(uint8_t* to, const uint8_t* from, int length) {
  copy_word(to, from);
  copy_word(to + 8, from + 8);
  copy_word(to + 16, from + 16);
  copy_word(to + 24, from + 24);
  for (int i = 32; i < length; i += 8) copy_word(to + i, from + i);
}

constexpr int16_t kRangeBase[kSixpackRanges] = {sixpack_range_base(0), sixpack_range_base(1),
                                                sixpack_range_base(2), sixpack_range_base(3),
                                                sixpack_range_base(4), sixpack_range_base(5)};

// 65536 / 62 rounded up: the copy code's range by a multiplication.
constexpr int kRangeReciprocal = 1058;
constexpr bool range_by_reciprocal_is_exact() {
  for (int code = 0; code < kSixpackRanges * kSixpackLengthsPerRange; ++code)
    if (((code * kRangeReciprocal) >> 16) != code / kSixpackLengthsPerRange) return false;
  return true;
}
static_assert(range_by_reciprocal_is_exact(), "kRangeReciprocal gives the range of every code");

// A range's extra bits by arithmetic, not a load: the next symbol's bits wait for them.
constexpr int kRangeBitsStep = 2;
constexpr bool range_bits_are_arithmetic() {
  for (int r = 0; r < kSixpackRanges; ++r)
    if (range_bits[r] != range_bits[0] + kRangeBitsStep * r) return false;
  return true;
}
static_assert(range_bits_are_arithmetic(), "range_bits grow by kRangeBitsStep");

// Codes up to this length take the fast path, with the bit buffer filled to
// at least 56 bits before each symbol: such a code and a copy's extra bits.
constexpr int kFastDepth = 32;

// The whole symbol one bit at a time past the table, then the adaptation
// step by step: for a leaf under the root, a halving, or a code longer than
// kFastDepth. Nothing of the symbol has been taken or adapted before.
__attribute__((noinline)) int decode_symbol_slow(SixpackDecodeTree* tree, SixpackBitReader* reader,
                                                 unsigned prefix) {
  uint16_t slots[kSixpackMaxDepth];
  const unsigned end = tree->end[prefix];
  int depth = static_cast<int>(end & kSixpackEndDepthMask);
  int n = static_cast<int>((end & ~kSixpackEndSlow) >> kSixpackEndNodeShift);
  memcpy(slots, tree->path[prefix], sizeof(uint16_t) * kSixpackTableLevels);
  reader->in_bits <<= depth;
  reader->in_bits_left -= depth;
  while (n <= kSixpackLastInner) {
    int slot = 2 * n + sixpack_get_bits(reader, 1);
    slots[depth++] = static_cast<uint16_t>(slot);
    n = tree->node[slot];
  }
  decode_tree_adapt(tree, slots, depth, prefix);
  return n - kSixpackFirstLeaf;
}

// decode_symbol with the reader: the first eight levels of the path from the
// table, the rest of it bit by bit, and the adaptation in closed form unless
// a halving is due; exchanges are worked afterwards from the path.
__attribute__((always_inline)) inline int decode_symbol_fast(SixpackDecodeTree* tree,
                                                             SixpackBitReader* reader) {
  const unsigned prefix = sixpack_reader_fill(reader);
  const unsigned end = tree->end[prefix];
  if (end & kSixpackEndSlow) return decode_symbol_slow(tree, reader, prefix);
  int depth = static_cast<int>(end & kSixpackEndDepthMask);
  int n = static_cast<int>(end >> kSixpackEndNodeShift);
  const uint16_t* path = tree->path[prefix];
  int16_t* weight = tree->weight;

  const TableSums sums = table_sums(weight, path);
  uint16_t slots[kFastDepth];       // the whole path, for codes past the table
  int16_t sibling[kFastDepth + 1];  // and their siblings' weights past it
  int leaf_slot = path[depth - 1];
  int past_table = 0;
  if (n <= kSixpackLastInner) {
    sibling[kSixpackTableLevels - 1] = sums.last;
    uint64_t rest = reader->in_bits << kSixpackTableLevels;
    do {
      if (depth == kFastDepth) return decode_symbol_slow(tree, reader, prefix);
      int slot = 2 * n + static_cast<int>(rest >> 63);
      rest <<= 1;
      slots[depth] = static_cast<uint16_t>(slot);
      sibling[depth] = weight[slot ^ 1];
      past_table += sibling[depth];
      ++depth;
      n = tree->node[slot];
    } while (n <= kSixpackLastInner);
    leaf_slot = slots[depth - 1];
  }
  const int16_t root = static_cast<int16_t>(weight[leaf_slot] + 1 + sums.total + past_table);
  if (root == kSixpackHalvingWeight) return decode_symbol_slow(tree, reader, prefix);

  uint32_t beats = table_pass(weight, path, sums, root, depth);
  if (depth > kSixpackTableLevels) {
    int16_t here = static_cast<int16_t>(root - sums.total);
    for (int k = kSixpackTableLevels; k < depth; ++k) {
      here = static_cast<int16_t>(here - sibling[k]);
      weight[slots[k]] = here;
      beats |= static_cast<uint32_t>(here > sibling[k - 1]) << k;
    }
  }
  weight[kSixpackRootSlot] = root;
  reader->in_bits <<= depth;
  reader->in_bits_left -= depth;
  if (beats != 0) {
    memcpy(slots, path, sizeof(uint16_t) * kSixpackTableLevels);
    decode_tree_exchange(tree, slots, beats, prefix);
  }
  return n - kSixpackFirstLeaf;
}

}  // namespace

int sixpack_decode_symbol(SixpackDecodeTree* tree, SixpackBitReader* reader) {
  return decode_symbol_fast(tree, reader);
}

void sixpack_reader_init(SixpackBitReader* reader, InStream* in) {
  reader->in_bits = 0;
  reader->in_bits_left = 0;
  reader->padding = 0;
  reader->in = in;
}

SixpackTopUp sixpack_top_up(InStream* in, uint64_t bits, int left) {
  SixpackTopUp t = {bits, left, 0};
  if (in->end - in->next >= 8) {
    // Whole bytes that fit; the bits of the byte after them, already below
    // `left`, are the same ones that the next top-up adds.
    t.bits |= load_be64(in->next) >> left;
    int bytes = (64 - left) >> 3;
    in->next += bytes;
    t.left += 8 * bytes;
    return t;
  }
  int c;
  while (t.left <= 56 && (c = stream_get(in)) >= 0) {
    t.bits |= static_cast<uint64_t>(c) << (56 - t.left);
    t.left += 8;
  }
  if (t.left <= 56) {
    t.padding = 64 - t.left;
    t.left = 64;
  }
  return t;
}

int16_t expand_sixpack_stream(InStream* in, OutStream* out, SixpackDecodeTree* tree) {
  decode_tree_init(tree);
  return expand_sixpack_with_ring(in, out, tree, nullptr);
}

int16_t expand_sixpack_with_ring(InStream* in, OutStream* out, SixpackDecodeTree* tree,
                                 uint8_t* kept_ring) {
  const int ring_size = kSixpackRingSize;
  uint8_t* ring = kept_ring;
  if (ring == nullptr) {
    ring = static_cast<uint8_t*>(calloc(static_cast<size_t>(ring_size) + kSixpackOutputRoom, 1));
    if (ring == nullptr) return kSixpackOutOfMemory;
  } else {
    // The history before the first byte; the room after it is written before it is read.
    memset(ring, 0, static_cast<size_t>(ring_size));
  }
  SixpackBitReader reader;
  sixpack_reader_init(&reader, in);

  uint8_t* const slide_at = ring + ring_size + kSixpackOutputRoom - kCopySlack;
  uint8_t* pos = ring + ring_size;  // next output byte
  uint8_t* unsent = pos;            // first byte not yet handed to `out`
  int16_t status = kSixpackComplete;
  for (;;) {
    int symbol = decode_symbol_fast(tree, &reader);
    if (sixpack_reader_overrun(&reader)) {
      status = kSixpackCutShort;
      break;
    }
    if (symbol < kSixpackEndSymbol) {
      *pos++ = static_cast<uint8_t>(symbol);
    } else if (symbol == kSixpackEndSymbol) {
      break;
    } else {
      int code = symbol - kSixpackFirstCopy;
      // code / 62 for every code below 372, without the division that -Os keeps.
      int range = (code * kRangeReciprocal) >> 16;
      int length = code - range * kSixpackLengthsPerRange + kSixpackMinCopy;
      int value = sixpack_get_bits(&reader, range_bits[0] + kRangeBitsStep * range);
      if (sixpack_reader_overrun(&reader)) {
        status = kSixpackCutShort;
        break;
      }
      // At most ring_size back, which the history in front of the output covers.
      int back = value + length + kRangeBase[range];
      copy_words(pos, pos - back, length);
      pos += length;
    }
    if (pos > slide_at) {
      stream_write(out, unsent, static_cast<size_t>(pos - unsent));
      memmove(ring, pos - ring_size, static_cast<size_t>(ring_size));
      pos = unsent = ring + ring_size;
    }
  }
  stream_write(out, unsent, static_cast<size_t>(pos - unsent));
  if (kept_ring == nullptr) free(ring);
  return status;
}

namespace {

// Any value but 0, which a scratch slot holds the first time.
constexpr uint32_t kInitialTreeMark = 0x74726565;
// decode_sixpack's files did not open: a failure without words.
constexpr int16_t kSixpackUnopened = -1;

DecodeResult result_of(int16_t expanded) {
  if (expanded == kSixpackComplete) return decode_done();
  if (expanded == kSixpackOutOfMemory) return decode_failed(DecodeMessage::kOutOfMemory);
  if (expanded == kSixpackCutShort) return decode_run_ends(DecodeMessage::kSixpackCut);
  return decode_failed();
}

// The run's kept trees: the one decoded with, and the initial tree, set up by
// the first call and copied by every call, with the mark that it is set up.
struct KeptTrees {
  SixpackDecodeTree tree;
  SixpackDecodeTree initial;
  uint32_t mark;
};

}  // namespace

DecodeResult sixpack_decode_stream(const Console*, InStream* in, int64_t, OutStream* out) {
  SixpackDecodeTree* tree = static_cast<SixpackDecodeTree*>(malloc(sizeof(SixpackDecodeTree)));
  if (tree == nullptr) return decode_failed(DecodeMessage::kOutOfMemory);
  int16_t expanded = expand_sixpack_stream(in, out, tree);
  free(tree);
  return result_of(expanded);
}

DecodeResult decode_sixpack(const FileEnv* env, const char* source, const char* destination) {
  KeptTrees* kept =
      static_cast<KeptTrees*>(env->scratch(env->owner, kScratchSixpackModel, sizeof(KeptTrees)));
  SixpackDecodeTree* tree;
  if (kept != nullptr) {
    if (kept->mark != kInitialTreeMark) {
      decode_tree_init(&kept->initial);
      kept->mark = kInitialTreeMark;
    }
    tree = &kept->tree;
    memcpy(tree, &kept->initial, sizeof *tree);
  } else if ((tree = static_cast<SixpackDecodeTree*>(malloc(sizeof *tree))) != nullptr) {
    decode_tree_init(tree);
  } else {
    return decode_failed(DecodeMessage::kOutOfMemory);
  }
  // An unopenable source or destination fails without words.
  int16_t expanded = kSixpackUnopened;
  InStream* in = open_source(env, source, false, nullptr);
  if (in != nullptr) {
    OutStream* out = open_destination(env, destination);
    if (out != nullptr) {
      uint8_t* ring = static_cast<uint8_t*>(
          env->scratch(env->owner, kScratchSixpackRing,
                       static_cast<size_t>(kSixpackRingSize) + kSixpackOutputRoom));
      expanded = expand_sixpack_with_ring(in, out, tree, ring);
      close_destination(env, destination, out);
    }
    close_source(env, in);
  }
  if (kept == nullptr) free(tree);
  return result_of(expanded);
}
