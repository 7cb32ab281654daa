#include "methods/sixpack/encoder.h"

#include <stdlib.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/console.h"
#include "methods/sixpack/slot_tree.h"

namespace {

constexpr int kHashKeys = 16384;
constexpr int kHashMask = kHashKeys - 1;
constexpr int kLookAhead = kSixpackMaxCopy;
// Bytes 0..kLookAhead + 2 that detect_word_list may examine.
constexpr int kWordListSpan = kLookAhead + 3;
constexpr int kWordListMinShared = 16;
// Word-list mode ends when fewer input bytes than this were read per stream
// byte, tested every kWordListTestEvery input bytes.
constexpr int32_t kWordListMinRatio = 2;
constexpr uint32_t kWordListTestEvery = 64;
// In word-list mode a search stops at the first measured candidate farther
// than range 0 reaches.
constexpr int kWordListMaxGapRange = 0;
// A 3-byte copy is worth it only up to range 3 (text) or range 4 (binary).
constexpr int kShortCopyRangeText = 3;
constexpr int kNextDepthText = 50, kNextDepthBinary = 20;
constexpr int kDepthText = 1000, kDepthBinary = 200;
// The input is held by its byte number: byte i at slot i mod kSlots, where
// kSlots exceeds ring_size, so that a ring position, its distances and its
// place in the chains all follow from the byte number without a wrap. The
// first slots are mirrored after the last, so that a key or a match of up to
// 64 bytes (read as 8-byte words) never needs to wrap either.
constexpr uint32_t kSlots = 1u << 15;
constexpr uint32_t kSlotMask = kSlots - 1;
constexpr int kMirror = kSixpackMaxCopy + 8;
// Links kept per position, 16 bits each in one word.
constexpr int kLinks = 4;
constexpr uint64_t kLinkMask = 0xFFFF;
constexpr uint64_t kAllLinks = 0x0001000100010001;
// Bytes a candidate is first compared on, all at once.
constexpr int kProbe = 16;
// Heads hold byte numbers modulo 2^16 and are checked by their distance.
// Every kSweepEvery positions, a head that left the chains is moved 2^15
// back, which keeps it out of reach until the next sweep; a chain of one has
// such a second head from the start.
constexpr uint32_t kSweepEvery = 1u << 14;
constexpr uint16_t kFarBack = 0x8000;

struct Compressor {
  SixpackModel* model;  // the range values; the tree is coded in `tree`
  SixpackSlotTree* tree;
  SixpackBitWriter writer;
  uint32_t ring_size;
  uint8_t* window;  // kSlots bytes, then the mirror of the first kMirror
  // Positions (byte numbers, modulo 2^32) are entered in order and leave in
  // order: the chains hold those from `oldest` on, all within ring_size
  // (21,903, well below kSlots) of the position being coded. Nothing is
  // unlinked when a position leaves: every link leads to an older position,
  // and one that left shows by its distance, as does a head.
  //
  // A chain, newest first c0, c1, c2, ..., is kept as two that alternate:
  // c0, c2, c4, ... and c1, c3, c5, .... A walk follows both at once, so that
  // the loads of the one overlap those of the other, and takes their
  // candidates in turn, in the order of the whole chain.
  //
  // Per key, the newest position (low 16 bits) and the one before it.
  uint32_t* chain_heads;
  // Per slot, the next kLinks older positions of its own alternate chain
  // (byte numbers modulo 2^16, the nearest in the low 16 bits): two positions
  // on, four, six and eight. An alternate chain ends in links that lie 2^15
  // beyond its first position: farther than any position in the chains.
  uint64_t* chain_links;
  uint32_t oldest;
  uint32_t fill;  // bytes stored so far: the byte number of the next
  int match_gap;
  bool binary_input;
  bool word_list_input;
  uint32_t bytes_read;
};

inline const uint8_t* at(const Compressor* c, uint32_t n) { return c->window + (n & kSlotMask); }

inline void store_byte(Compressor* c, uint32_t n, uint8_t byte) {
  uint32_t slot = n & kSlotMask;
  c->window[slot] = byte;
  if (slot < kMirror) c->window[kSlots + slot] = byte;
}

inline int hash_key(const Compressor* c, uint32_t n) {
  const uint8_t* b = at(c, n);
  return (b[0] ^ (b[1] << 4) ^ (b[2] << 8)) & kHashMask;
}

// Distance from candidate q (a link) to n, which lies less than 2^16 on.
inline uint32_t link_distance(uint32_t n, uint64_t q) {
  return static_cast<uint16_t>(n - static_cast<uint32_t>(q));
}

// Moves the heads that left kFarBack behind position n.
void sweep_heads(Compressor* c, uint32_t n) {
  const uint32_t window = n - c->oldest;
  const uint32_t far = static_cast<uint16_t>(n - kFarBack);
  for (int k = 0; k < kHashKeys; ++k) {
    uint32_t h = c->chain_heads[k];
    uint32_t newest = link_distance(n, h) > window ? far : h & kLinkMask;
    uint32_t before = link_distance(n, h >> 16) > window ? far : h >> 16;
    c->chain_heads[k] = newest | (before << 16);
  }
}

// A chain that ends at once (links 2^15 beyond n).
inline uint64_t chain_end(uint32_t n) { return ((n + kSlots) & kLinkMask) * kAllLinks; }

void chain_insert(Compressor* c, uint32_t n) {
  if ((n & (kSweepEvery - 1)) == 0) sweep_heads(c, n);
  const int k = hash_key(c, n);
  const uint32_t window = n - c->oldest;
  const uint32_t heads = c->chain_heads[k];
  uint32_t newest = heads & kLinkMask;
  if (link_distance(n, newest) > window) {
    // n starts the chain: one position, no second.
    c->chain_links[n & kSlotMask] = chain_end(n);
    c->chain_heads[k] = (n & kLinkMask) | (static_cast<uint32_t>(n - kFarBack) & kLinkMask) << 16;
    return;
  }
  // n continues the alternate chain of the position before the newest, whose
  // links have not changed since it was entered.
  uint32_t before = heads >> 16;
  c->chain_links[n & kSlotMask] = link_distance(n, before) > window
                                      ? chain_end(n)
                                      : (c->chain_links[before & kSlotMask] << 16) | before;
  c->chain_heads[k] = (n & kLinkMask) | newest << 16;
}

// The candidates for position n, newest first, at most `depth` of them:
// visit(link, distance) for each until it returns false.
template <class Visit>
inline void walk_chain(const Compressor* c, uint32_t n, int depth, Visit&& visit) {
  const uint32_t window = n - c->oldest;
  const uint32_t heads = c->chain_heads[hash_key(c, n)];
  // The next candidate of the whole chain; false when the walk is over.
  auto step = [&](uint64_t link) {
    uint32_t d = link_distance(n, link);
    return d <= window && visit(link, d);
  };
  if (depth < 2) {
    if (depth == 1) step(heads);
    return;
  }
  if (!step(heads) || !step(heads >> 16)) return;
  const uint64_t* chain_links = c->chain_links;
  uint32_t even = heads & kSlotMask, odd = (heads >> 16) & kSlotMask;
  for (int left = depth - 2; left > 0; left -= 2 * kLinks) {
    uint64_t a = chain_links[even], b = chain_links[odd];
    __builtin_prefetch(&chain_links[(a >> 48) & kSlotMask]);
    __builtin_prefetch(&chain_links[(b >> 48) & kSlotMask]);
    if (left < 2 * kLinks) {
      // The last group the depth allows.
      for (int j = 0; j < left; ++j) {
        if (!step((j & 1) != 0 ? b : a)) return;
        if ((j & 1) != 0) {
          a >>= 16;
          b >>= 16;
        }
      }
      return;
    }
    // Two whole groups without counting: the next ones start at their last
    // links.
    if (!step(a) || !step(b) || !step(a >> 16) || !step(b >> 16) || !step(a >> 32) ||
        !step(b >> 32) || !step(a >> 48) || !step(b >> 48))
      return;
    even = (a >> 48) & kSlotMask;
    odd = (b >> 48) & kSlotMask;
  }
}

// The oldest position leaves the chains (as called, just before the byte
// ring_size positions on would take its place in the ring).
inline void chain_drop_oldest(Compressor* c) { ++c->oldest; }

inline uint64_t load_word(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

// Index of the first byte that differs in a nonzero word of differences.
inline int first_difference(uint64_t diff) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return __builtin_ctzll(diff) / 8;
#else
  return __builtin_clzll(diff) / 8;
#endif
}

// Leading bytes that a and b share, at most cap; reads up to 7 bytes past.
inline int match_length(const uint8_t* a, const uint8_t* b, int cap) {
  for (int len = 0; len < cap; len += 8) {
    uint64_t diff = load_word(a + len) ^ load_word(b + len);
    if (diff != 0) {
      len += first_difference(diff);
      return len < cap ? len : cap;
    }
  }
  return cap;
}

// The first kProbe bytes of a candidate are compared without a branch on
// their content: whether its first word agrees goes either way too often to
// be predicted. The result is a mask whose trailing ones are the leading
// bytes that the candidate shares with the probe (0 to kProbe).
#if defined(__SSE2__)
typedef __m128i Probe;
inline Probe probe_load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline unsigned probe_mask(Probe here, const uint8_t* p) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, probe_load(p))));
}
#else
struct Probe {
  uint64_t word[2];
};
inline Probe probe_load(const uint8_t* p) { return {{load_word(p), load_word(p + 8)}}; }
inline unsigned probe_mask(Probe here, const uint8_t* p) {
  uint64_t diff = here.word[0] ^ load_word(p);
  if (diff != 0) return (1u << first_difference(diff)) - 1;
  diff = here.word[1] ^ load_word(p + 8);
  return diff != 0 ? (1u << (8 + first_difference(diff))) - 1 : (1u << kProbe) - 1;
}
#endif

// What limits every search at position n: a match ends at the end of what was
// read and at 64 bytes. Below 3 no copy is possible.
inline int match_limit(const Compressor* c, uint32_t n) {
  uint32_t limit = c->fill - n;
  return limit > kSixpackMaxCopy ? kSixpackMaxCopy : static_cast<int>(limit);
}

// The longest match for position n among the newest `depth` candidates of its
// chain, in word-list mode: a candidate's own test decides where the search
// stops, so each one is tested as it comes. Sets match_gap when it records
// one; a result below 3 comes back as 0.
int find_longest_match(Compressor* c, uint32_t n, int depth) {
  const int limit = match_limit(c, n);
  if (limit < kSixpackMinCopy) return 0;
  const SixpackModel* model = c->model;
  const int short_gap_limit = model->range_limit[kShortCopyRangeText + (c->binary_input ? 1 : 0)];
  const int word_list_gap = model->range_limit[kWordListMaxGapRange];
  const uint8_t* here = at(c, n);
  int best = 0;
  walk_chain(c, n, depth, [&](uint64_t link, uint32_t d) {
    const uint8_t* there = at(c, static_cast<uint32_t>(link));
    int distance = static_cast<int>(d);
    if (here[best] != there[best]) return true;
    int len = match_length(here, there, distance < limit ? distance : limit);
    int gap = distance - len;
    if (gap > word_list_gap) return false;
    if (len > best && gap <= model->max_gap && (len > kSixpackMinCopy || gap <= short_gap_limit)) {
      best = len;
      c->match_gap = gap;
      if (best == limit) return false;
    }
    return true;
  });
  return best >= kSixpackMinCopy ? best : 0;
}

// One search outside word-list mode, candidate by candidate.
struct ChainSearch {
  const uint8_t* window;
  const uint8_t* here_bytes;  // those of n
  Probe here;
  int limit;
  int max_gap;
  int short_gap_limit;
  bool first_only;
  int best;
  // The probe bytes that a candidate must share to call for a closer look:
  // one more than best, or all of the probe (the match may go on past it).
  unsigned needed;
  int gap;

  void set_best(int length) {
    best = length;
    needed = best < kProbe ? (2u << best) - 1 : (1u << kProbe) - 1;
  }

  // A candidate that shares the needed bytes: measured in full and perhaps
  // recorded. False when the search is over: nothing later can be longer.
  // Rare, so kept out of the walk's loop.
  __attribute__((noinline)) bool measure(const uint8_t* there, int distance, unsigned same) {
    int len = __builtin_ctz(~same);
    int cap = distance < limit ? distance : limit;  // never into n itself
    if (len == kProbe && cap > kProbe)
      len += match_length(here_bytes + kProbe, there + kProbe, cap - kProbe);
    if (len > cap) len = cap;
    int g = distance - len;
    if (len > best && g <= max_gap && (len > kSixpackMinCopy || g <= short_gap_limit)) {
      set_best(len);
      gap = g;
      if (best == limit || first_only) return false;
    }
    return true;
  }

  // The candidate in slot `slot`; false when the search is over.
  bool visit(uint32_t slot, uint32_t distance) {
    const uint8_t* there = window + slot;
    unsigned same = probe_mask(here, there);
    return (same & needed) != needed || measure(there, static_cast<int>(distance), same);
  }
};

// Outside word-list mode the result of a search is the first candidate of the
// longest length that qualifies, whatever order the tests take, so every
// candidate is measured at once from its first bytes. Returns the longest
// length above `best` (best itself when there is none) and its gap; with
// first_only, stops at the first one.
int search_chain(const Compressor* c, uint32_t n, int depth, int best, bool first_only, int* gap) {
  const int limit = match_limit(c, n);
  if (limit <= best) return best;
  ChainSearch s;
  s.window = c->window;
  s.here_bytes = at(c, n);
  s.here = probe_load(s.here_bytes);
  s.limit = limit;
  s.max_gap = c->model->max_gap;
  s.short_gap_limit = c->model->range_limit[kShortCopyRangeText + (c->binary_input ? 1 : 0)];
  s.first_only = first_only;
  s.set_best(best);
  s.gap = 0;
  walk_chain(c, n, depth, [&s](uint64_t link, uint32_t d) {
    return s.visit(static_cast<uint32_t>(link) & kSlotMask, d);
  });
  if (s.best > best) *gap = s.gap;
  return s.best;
}

// The searches of the lazy rule: at cur (deep) and at cur + 1 (shallow).
// Sets match_gap from the one at cur when it finds a copy. The look ahead
// only matters against a copy at cur, so it runs only then, and outside
// word-list mode it ends at the first candidate longer than that copy.
void find_longest_matches(Compressor* c, uint32_t cur, int depth, int next_depth, int* len,
                          int* next_len) {
  const uint32_t ahead = cur + 1;
  *next_len = 0;
  if (c->word_list_input) {
    *len = find_longest_match(c, cur, depth);
    if (*len >= kSixpackMinCopy) {
      int gap = c->match_gap;
      *next_len = find_longest_match(c, ahead, next_depth);
      c->match_gap = gap;
    }
    return;
  }
  // Shorter ones change nothing the caller uses.
  const int none = kSixpackMinCopy - 1;
  int gap = 0;
  *len = search_chain(c, cur, depth, none, false, &gap);
  if (*len == none) {
    *len = 0;
    return;
  }
  c->match_gap = gap;
  int longer = search_chain(c, ahead, next_depth, *len, true, &gap);
  if (longer > *len) *next_len = longer;
}

// Takes the input for a sorted word list when the lines among the first bytes
// share more than 16 leading bytes with the line before.
void detect_word_list(Compressor* c) {
  const uint8_t* first = at(c, 0);  // the first bytes lie in the first slots
  int loaded = c->fill < kWordListSpan ? static_cast<int>(c->fill) : kWordListSpan;
  int shared = 0;
  int start = 0;
  for (int j = 1; j < kWordListSpan && j < loaded; ++j) {
    if (first[j - 1] != '\n') continue;
    for (int k = 0; j + k < loaded && first[start + k] == first[j + k]; ++k) ++shared;
    start = j;
  }
  if (shared > kWordListMinShared) c->word_list_input = true;
}

void encode(Compressor* c, int symbol) {
  SixpackBitWriter* writer = &c->writer;
  slot_tree_encode(
      c->tree, [writer](uint32_t code, int n) { sixpack_put_code(writer, code, n); }, symbol);
}

void encode_copy(Compressor* c, int length) {
  const SixpackModel* model = c->model;
  // The first range that reaches the gap, counted without a branch: the
  // ranges of successive copies vary too much to be predicted.
  int r = 0;
  for (int k = 0; k < kSixpackRanges - 1; ++k) r += model->range_limit[k] < c->match_gap ? 1 : 0;
  encode(c, kSixpackFirstCopy + kSixpackLengthsPerRange * r + (length - kSixpackMinCopy));
  sixpack_put_bits(&c->writer, c->match_gap - model->range_base[r], range_bits[r]);
}

bool word_list_pays_off(const Compressor* c) {
  uint32_t written = sixpack_bytes_written(&c->writer);
  // The first literal alone fills a byte, so `written` is never 0 here.
  if (written == 0) return true;
  return static_cast<int32_t>(c->bytes_read) / static_cast<int32_t>(written) >= kWordListMinRatio;
}

void run(Compressor* c, InStream* in) {
  // The first three bytes go out as literals before any search.
  for (uint32_t k = 0; k < kSixpackMinCopy; ++k) {
    int byte = stream_get(in);
    if (byte < 0) return;
    encode(c, byte);
    ++c->bytes_read;
    store_byte(c, k, static_cast<uint8_t>(byte));
  }
  for (int k = 0; k < kLookAhead; ++k) {
    int byte = stream_get(in);
    if (byte < 0) break;
    store_byte(c, c->fill++, static_cast<uint8_t>(byte));
    ++c->bytes_read;
    if (byte > 127) c->binary_input = true;
  }
  detect_word_list(c);

  const int next_depth = c->binary_input ? kNextDepthBinary : kNextDepthText;
  const int depth = c->binary_input ? kDepthBinary : kDepthText;
  uint32_t cur = kSixpackMinCopy;  // the position being coded
  uint32_t ins = 0;                // the next position to enter into the chains
  int skip = 0;                    // positions still covered by the last copy
  // Once ring_size bytes are in, each new one takes the place of the oldest;
  // at the end of the input nothing more leaves.
  bool full = false;
  bool input_ended = false;
  while (cur != c->fill) {
    if (c->word_list_input && c->bytes_read % kWordListTestEvery == 0 && !word_list_pays_off(c))
      c->word_list_input = false;
    if (full) chain_drop_oldest(c);
    chain_insert(c, ins);
    if (skip > 0) {
      --skip;
    } else {
      // Lazy rule: a longer match one position on wins over this one.
      int len, next_len;
      find_longest_matches(c, cur, depth, next_depth, &len, &next_len);
      if (len >= kSixpackMinCopy && len >= next_len) {
        encode_copy(c, len);
        skip = len - 1;
      } else {
        encode(c, *at(c, cur));
      }
    }
    ++cur;
    ++ins;
    if (input_ended) continue;
    int byte = stream_get(in);
    if (byte < 0) {
      input_ended = true;
      full = false;
      continue;
    }
    store_byte(c, c->fill, static_cast<uint8_t>(byte));
    ++c->bytes_read;
    if (++c->fill == c->ring_size) full = true;
  }
}

}  // namespace

void sixpack_writer_init(SixpackBitWriter* writer, OutStream* out) {
  writer->out_accumulator = 0;
  writer->out_bit_count = 0;
  writer->bytes_flushed = 0;
  writer->out = out;
}

void sixpack_writer_flush_word(SixpackBitWriter* writer) {
  uint8_t bytes[8];
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<uint8_t>(writer->out_accumulator >> (56 - 8 * i));
  stream_write(writer->out, bytes, sizeof bytes);
  writer->bytes_flushed += 8;
  writer->out_accumulator = 0;
  writer->out_bit_count = 0;
}

void sixpack_finish_output(SixpackBitWriter* writer) {
  int count = writer->out_bit_count;
  if (count == 0) return;
  uint64_t top = writer->out_accumulator << (64 - count);
  int n = (count + 7) / 8;
  for (int i = 0; i < n; ++i) stream_put(writer->out, static_cast<uint8_t>(top >> (56 - 8 * i)));
  writer->bytes_flushed += static_cast<uint32_t>(n);
  writer->out_accumulator = 0;
  writer->out_bit_count = 0;
}

int16_t compress_sixpack_stream(const Console* console, InStream* in, OutStream* out,
                                SixpackModel* model) {
  init_sixpack_model(model);
  Compressor c;
  c.model = model;
  c.ring_size = static_cast<uint32_t>(model->ring_size);
  c.tree = static_cast<SixpackSlotTree*>(malloc(sizeof(SixpackSlotTree)));
  c.chain_heads = static_cast<uint32_t*>(malloc(kHashKeys * sizeof(uint32_t)));
  c.chain_links = static_cast<uint64_t*>(malloc(kSlots * sizeof(uint64_t)));
  // Cleared, so that the bytes a word reads past the input are defined.
  c.window = static_cast<uint8_t*>(calloc(kSlots + kMirror, 1));
  int16_t status = 1;
  if (c.tree != nullptr && c.chain_heads != nullptr && c.chain_links != nullptr &&
      c.window != nullptr) {
    slot_tree_init(c.tree);
    // Out of reach until the first sweep.
    for (int k = 0; k < kHashKeys; ++k)
      c.chain_heads[k] = uint32_t{kFarBack} | uint32_t{kFarBack} << 16;
    c.oldest = 0;
    sixpack_writer_init(&c.writer, out);
    c.fill = kSixpackMinCopy;
    c.match_gap = 0;
    c.binary_input = false;
    c.word_list_input = false;
    c.bytes_read = 0;
    run(&c, in);
    encode(&c, kSixpackEndSymbol);
    sixpack_finish_output(&c.writer);
    slot_tree_export(c.tree, model);
    status = 0;
  } else {
    report_out_of_memory(console);
  }
  free(c.window);
  free(c.chain_links);
  free(c.chain_heads);
  free(c.tree);
  return status;
}

bool sixpack_encode_stream(EncoderInput* input, OutStream* out) {
  SixpackModel model;
  if (!sixpack_model_allocate(&model)) return false;
  Console silent = silent_console();
  int16_t status = compress_sixpack_stream(&silent, input->in, out, &model);
  sixpack_model_release(&model);
  return status == 0;
}

bool compress_sixpack_buffer(const std::vector<uint8_t>& input, std::vector<uint8_t>* output) {
  return encode_vector(sixpack_encode_stream, input, output);
}
