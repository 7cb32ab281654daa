#include "methods/sixpack/decoder.h"

#include <stdio.h>
#include <stdlib.h>

#include "methods/testing.h"
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A copy writes whole 8-byte words, up to 64 bytes past the position.
constexpr int kCopySlack = kSixpackMaxCopy;

inline uint64_t load_be64(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, sizeof v);
  return __builtin_bswap64(v);
}

// back >= length, so each word's bytes that count come from before `to`; the
// bytes past `length` are overwritten later.
inline void copy_word(uint8_t* to, const uint8_t* from) {
  uint64_t word;
  memcpy(&word, from, sizeof word);
  memcpy(to, &word, sizeof word);
}

// The first 16 bytes without a branch: most copies are short.
inline void copy_words(uint8_t* to, const uint8_t* from, int length) {
  copy_word(to, from);
  copy_word(to + 8, from + 8);
  for (int i = 16; i < length; i += 8) copy_word(to + i, from + i);
}

// 65536 / 62 rounded up: the copy code's range by a multiplication.
constexpr int kRangeReciprocal = 1058;
constexpr bool range_by_reciprocal_is_exact() {
  for (int code = 0; code < kSixpackRanges * kSixpackLengthsPerRange; ++code)
    if (((code * kRangeReciprocal) >> 16) != code / kSixpackLengthsPerRange) return false;
  return true;
}
static_assert(range_by_reciprocal_is_exact(), "kRangeReciprocal gives the range of every code");

// Levels walked without a branch: codes up to this length (nearly all of
// them in text) cost no mispredicted loop exit.
constexpr int kFreeLevels = 8;

// decode_symbol with the reader, two levels per step through the two-step
// entries, and the adaptation without a loop when no exchange can happen.
__attribute__((always_inline)) inline int decode_symbol_fast(SixpackModel* model,
                                                             SixpackBitReader* reader) {
  int16_t nodes[kSixpackMaxDepth + 1];
  int16_t siblings[kSixpackMaxDepth + 1];
  int16_t prefix[kFreeLevels + 1];  // sibling weights from the root down
  // Zero below the leaf; element 0, the root's "uncle", is never beaten.
  int16_t sibling_weight[kFreeLevels + 1];
  const uint32_t* steps = model->two_steps;
  int16_t* weight = model->weight;

  if (reader->in_bits_left < kFreeLevels) sixpack_reader_top_up(reader);
  const uint64_t bits = reader->in_bits;
  int n = kSixpackRoot;
  int depth = 0;
  int sum = 0;
  nodes[0] = static_cast<int16_t>(n);
  prefix[0] = 0;
  sibling_weight[0] = INT16_MAX;
#pragma GCC unroll 4
  for (int k = 1; k < kFreeLevels; k += 2) {
    int two = static_cast<int>(bits >> (63 - k)) & 3;
    const uint32_t* entry = steps + 4 * n;
    uint32_t here = entry[two];
    int child = static_cast<int>(here >> 16);
    int grandchild = static_cast<int>(here & 0xFFFF);
    // Past the leaf the nodes repeat it and count nothing. The weights are
    // loaded either way and masked: a branch on where the leaf lies would
    // be mispredicted on most symbols.
    int inner1 = n <= kSixpackLastInner;
    int inner2 = child <= kSixpackLastInner;
    int w1 = weight[entry[two ^ 2] >> 16] & -inner1;
    int w2 = weight[entry[two ^ 1] & 0xFFFF] & -inner2;
    depth += inner1 + inner2;
    nodes[k] = static_cast<int16_t>(child);
    siblings[k] = static_cast<int16_t>(entry[two ^ 2] >> 16);
    sibling_weight[k] = static_cast<int16_t>(w1);
    sum += w1;
    prefix[k] = static_cast<int16_t>(sum);
    nodes[k + 1] = static_cast<int16_t>(grandchild);
    siblings[k + 1] = static_cast<int16_t>(entry[two ^ 1] & 0xFFFF);
    sibling_weight[k + 1] = static_cast<int16_t>(w2);
    sum += w2;
    prefix[k + 1] = static_cast<int16_t>(sum);
    n = grandchild;
  }
  reader->in_bits <<= depth;
  reader->in_bits_left -= depth;
  // Longer codes: two levels per step, with a branch.
  while (n <= kSixpackLastInner) {
    if (reader->in_bits_left < 2) sixpack_reader_top_up(reader);
    int two = static_cast<int>(reader->in_bits >> 62);
    const uint32_t* entry = steps + 4 * n;
    int child = static_cast<int>(entry[two] >> 16);
    int sibling = static_cast<int>(entry[two ^ 2] >> 16);
    nodes[depth + 1] = static_cast<int16_t>(child);
    siblings[depth + 1] = static_cast<int16_t>(sibling);
    sum += weight[sibling];
    if (child > kSixpackLastInner) {
      reader->in_bits <<= 1;
      reader->in_bits_left -= 1;
      depth += 1;
      n = child;
      break;
    }
    n = static_cast<int>(entry[two] & 0xFFFF);
    sibling = static_cast<int>(entry[two ^ 1] & 0xFFFF);
    nodes[depth + 2] = static_cast<int16_t>(n);
    siblings[depth + 2] = static_cast<int16_t>(sibling);
    sum += weight[sibling];
    reader->in_bits <<= 2;
    reader->in_bits_left -= 2;
    depth += 2;
  }

  // With the sibling weights known, the upward pass has a closed form: a node's
  // new weight is the root's minus the siblings above it. When no node beats
  // its uncle and no halving is due, that is the whole adaptation.
  int16_t root = static_cast<int16_t>(weight[n] + 1 + sum);
  if (depth >= 2 && depth <= kFreeLevels && root != kSixpackHalvingWeight) {
#if defined(__SSE2__)
    // Lane j for the node at level j + 1 against its uncle, all at once.
    __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prefix + 1));
    __m128i uncles = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sibling_weight));
    __m128i beat = _mm_cmpgt_epi16(_mm_sub_epi16(_mm_set1_epi16(root), above), uncles);
    // Two mask bits a lane; the lanes below the leaf do not count.
    bool exchange =
        (static_cast<unsigned>(_mm_movemask_epi8(beat)) & ((1u << (2 * depth)) - 1)) != 0;
#else
    // Bit k for a node at level k that would beat its uncle; the levels below
    // the leaf are masked off afterwards, not skipped by a branch on depth.
    unsigned beats = 0;
    for (int k = 2; k <= kFreeLevels; ++k)
      beats |= static_cast<unsigned>(static_cast<int16_t>(root - prefix[k]) > sibling_weight[k - 1])
               << k;
    bool exchange = (beats & ((2u << depth) - 1)) != 0;
#endif
    if (!exchange) {
      // Levels below the leaf repeat it with its own new weight.
      for (int k = 0; k <= kFreeLevels; ++k)
        weight[nodes[k]] = static_cast<int16_t>(root - prefix[k]);
      return n - kSixpackFirstLeaf;
    }
  }
  SixpackPath path = {nodes, siblings, depth, sum};
  adapt_along_path(model, path);
  return n - kSixpackFirstLeaf;
}

}  // namespace

int sixpack_decode_symbol(SixpackModel* model, SixpackBitReader* reader) {
  return decode_symbol_fast(model, reader);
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

int16_t expand_sixpack_stream(InStream* in, OutStream* out, SixpackModel* model) {
  init_sixpack_model(model);
  return expand_sixpack_with_ring(in, out, model, nullptr);
}

int16_t expand_sixpack_with_ring(InStream* in, OutStream* out, SixpackModel* model,
                                 uint8_t* kept_ring) {
  const int ring_size = model->ring_size;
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
    int symbol = decode_symbol_fast(model, &reader);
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
      int value = sixpack_get_bits(&reader, range_bits[range]);
      if (sixpack_reader_overrun(&reader)) {
        status = kSixpackCutShort;
        break;
      }
      // At most ring_size back, which the history in front of the output covers.
      int back = value + length + model->range_base[range];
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
constexpr uint32_t kInitialModelMark = 0x6D6F646C;
// decode_sixpack's files did not open: a failure without words.
constexpr int16_t kSixpackUnopened = -1;

DecodeResult result_of(int16_t expanded) {
  if (expanded == kSixpackComplete) return decode_done();
  if (expanded == kSixpackOutOfMemory) return decode_failed(DecodeMessage::kOutOfMemory);
  if (expanded == kSixpackCutShort) return decode_run_ends(DecodeMessage::kSixpackCut);
  return decode_failed();
}

}  // namespace

DecodeResult sixpack_decode_stream(const Console*, InStream* in, int64_t, OutStream* out) {
  SixpackModel model;
  if (!sixpack_model_allocate(&model)) return decode_failed(DecodeMessage::kOutOfMemory);
  int16_t expanded = expand_sixpack_stream(in, out, &model);
  sixpack_model_release(&model);
  return result_of(expanded);
}

DecodeResult decode_sixpack(const FileEnv* env, const char* source, const char* destination) {
  // Kept: the model decoded with, the initial model (set up by the first
  // call, copied by every call), and the mark that it is set up.
  const size_t bytes = sixpack_model_bytes(true);
  uint8_t* kept_model = static_cast<uint8_t*>(
      env->scratch(env->owner, kScratchSixpackModel, 2 * bytes + sizeof(uint32_t)));
  SixpackModel model;
  if (kept_model != nullptr) {
    SixpackModel initial;
    sixpack_model_place(&model, kept_model, true);
    sixpack_model_place(&initial, kept_model + bytes, true);
    uint32_t* mark = reinterpret_cast<uint32_t*>(kept_model + 2 * bytes);
    if (*mark != kInitialModelMark) {
      init_sixpack_model(&initial);
      *mark = kInitialModelMark;
    }
    copy_initial_sixpack_model(&model, &initial);
  } else if (sixpack_model_allocate(&model)) {
    init_sixpack_model(&model);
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
                       static_cast<size_t>(model.ring_size) + kSixpackOutputRoom));
      expanded = expand_sixpack_with_ring(in, out, &model, ring);
      close_destination(env, destination, out);
    }
    close_source(env, in);
  }
  if (kept_model == nullptr) sixpack_model_release(&model);
  return result_of(expanded);
}
