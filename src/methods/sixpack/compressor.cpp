#include "methods/sixpack/compressor.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "driver/console.h"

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
// The ring's first bytes are mirrored after its end, so that a key or a match
// of up to 64 bytes (read as 8-byte words) never needs to wrap.
constexpr int kMirror = kSixpackMaxCopy + 8;
// Links kept per ring position, 16 bits each in one word.
constexpr int kLinks = 4;
constexpr uint64_t kLinkMask = 0xFFFF;
constexpr uint64_t kAllLinks = 0x0001000100010001;
// Bytes a candidate is first compared on, all at once.
constexpr int kProbe = 16;

struct Compressor {
  SixpackModel* model;
  SixpackBitWriter writer;
  int ring_size;
  uint8_t* ring;  // ring_size bytes, then the mirror of the first kMirror
  // Positions are entered in order and leave in order; `entered` and
  // `oldest` count them (modulo 2^32). A chain runs from chain_head[key], the
  // newest position with that key, to older ones through chain_links.
  // Links are never unlinked when a position leaves: one that no longer
  // belongs shows by its distance (not growing, or outside the window of
  // positions in the chains). A head that leaves is cleared.
  int16_t* chain_head;  // per key, -1 before the first
  // Per ring position, the next kLinks older positions of its chain, the
  // nearest in the low 16 bits: a walk takes one dependent load per kLinks
  // candidates instead of one per candidate. The position itself stands
  // where the chain ends.
  uint64_t* chain_links;
  uint32_t entered;
  uint32_t oldest;
  int fill_pos;
  int match_gap;
  bool binary_input;
  bool word_list_input;
  uint32_t bytes_read;
};

inline void store_byte(Compressor* c, int pos, uint8_t byte) {
  c->ring[pos] = byte;
  if (pos < kMirror) c->ring[c->ring_size + pos] = byte;
}

inline int hash_key(const uint8_t* ring, int n) {
  return (ring[n] ^ (ring[n + 1] << 4) ^ (ring[n + 2] << 8)) & kHashMask;
}

// Distance from the newest position of key k to position n; 0 when that key
// has none. A head is always a position in the chains: the one that leaves
// clears it.
inline int head_distance(const Compressor* c, int k, int n) {
  int h = c->chain_head[k];
  if (h < 0) return 0;
  int distance = n - h;
  return distance <= 0 ? distance + c->ring_size : distance;
}

void chain_insert(Compressor* c, int n) {
  int k = hash_key(c->ring, n);
  // The head and the first links of the head, which have not changed since
  // it was entered (or it would not be the head).
  int head = c->chain_head[k];
  uint64_t links = head >= 0 ? (c->chain_links[head] << 16) | static_cast<uint16_t>(head)
                             : static_cast<uint16_t>(n) * kAllLinks;
  c->chain_links[n] = links;
  c->chain_head[k] = static_cast<int16_t>(n);
  ++c->entered;
}

// The oldest position, n, leaves its chain (as called, the one at fill_pos,
// about to be overwritten). Its bytes are still those it was entered with.
inline void chain_drop_oldest(Compressor* c, int n) {
  int k = hash_key(c->ring, n);
  // The newest of its chain too: the chain is now empty.
  if (c->chain_head[k] == n) c->chain_head[k] = -1;
  ++c->oldest;
}

// The candidates for position n (entry number n_entry), newest first.
struct ChainWalk {
  int p;         // ring position of the candidate
  int distance;  // from it to n
  int n;
  int window;  // the largest distance still in the chains
  int ring_size;
  const uint64_t* chain_links;

  ChainWalk(const Compressor* c, int at, uint32_t n_entry) {
    n = at;
    ring_size = c->ring_size;
    chain_links = c->chain_links;
    window = static_cast<int>(n_entry - c->oldest);
    distance = head_distance(c, hash_key(c->ring, at), at);
    p = n - distance;
    if (p < 0) p += ring_size;
  }
  bool valid() const { return distance > 0; }
  // To the next older candidate; false at the end of the chain.
  bool advance() {
    int q = static_cast<int>(chain_links[p] & kLinkMask);
    int d = n - q;
    if (d < 0) d += ring_size;
    if (d <= distance || d > window) return false;
    p = q;
    distance = d;
    return true;
  }
};

inline uint64_t load_word(const uint8_t* p) {
  uint64_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

// Leading bytes that a and b share, at most cap; reads up to 7 bytes past.
inline int match_length(const uint8_t* a, const uint8_t* b, int cap) {
  for (int len = 0; len < cap; len += 8) {
    uint64_t diff = load_word(a + len) ^ load_word(b + len);
    if (diff != 0) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      len += __builtin_ctzll(diff) / 8;
#else
      len += __builtin_clzll(diff) / 8;
#endif
      return len < cap ? len : cap;
    }
  }
  return cap;
}

inline int first_difference(uint64_t diff) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return __builtin_ctzll(diff) / 8;
#else
  return __builtin_clzll(diff) / 8;
#endif
}

// The first kProbe bytes of a candidate are compared without a branch on
// their content: whether its first word agrees goes either way too often to
// be predicted.
#if defined(__SSE2__)
typedef __m128i Probe;
inline Probe probe_load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
// Leading bytes (0 to kProbe) that p shares with the probe.
inline int probe_length(Probe here, const uint8_t* p) {
  unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, probe_load(p))));
  return __builtin_ctz(~same);
}
#else
struct Probe {
  uint64_t word[2];
};
inline Probe probe_load(const uint8_t* p) { return {{load_word(p), load_word(p + 8)}}; }
inline int probe_length(Probe here, const uint8_t* p) {
  uint64_t diff = here.word[0] ^ load_word(p);
  if (diff != 0) return first_difference(diff);
  diff = here.word[1] ^ load_word(p + 8);
  return diff != 0 ? 8 + first_difference(diff) : kProbe;
}
#endif

// What limits every search at position n: a match ends at fill_pos (the end
// of what was read) and at 64 bytes. Below 3 no copy is possible.
inline int match_limit(const Compressor* c, int n) {
  int limit = c->fill_pos - n;
  if (limit < 0) limit += c->ring_size;
  return limit > kSixpackMaxCopy ? kSixpackMaxCopy : limit;
}

// The longest match for position n among the newest `depth` candidates of its
// chain, in word-list mode: a candidate's own test decides where the search
// stops, so each one is tested as it comes. Sets match_gap when it records
// one; a result below 3 comes back as 0.
int find_longest_match(Compressor* c, int n, uint32_t n_entry, int depth) {
  const int limit = match_limit(c, n);
  ChainWalk walk(c, n, n_entry);
  if (limit < kSixpackMinCopy || !walk.valid()) return 0;
  const SixpackModel* model = c->model;
  const int short_gap_limit = model->range_limit[kShortCopyRangeText + (c->binary_input ? 1 : 0)];
  const int word_list_gap = model->range_limit[kWordListMaxGapRange];
  const uint8_t* ring = c->ring;
  int best = 0;
  int count = 0;
  do {
    if (++count > depth) break;
    int p = walk.p;
    int distance = walk.distance;
    if (ring[n + best] != ring[p + best]) continue;
    int len = match_length(ring + n, ring + p, distance < limit ? distance : limit);
    int gap = distance - len;
    if (gap > word_list_gap) break;
    if (len > best && gap <= model->max_gap && (len > kSixpackMinCopy || gap <= short_gap_limit)) {
      best = len;
      c->match_gap = gap;
      if (best == limit) break;
    }
  } while (walk.advance());
  return best >= kSixpackMinCopy ? best : 0;
}

// One search outside word-list mode, candidate by candidate.
struct ChainSearch {
  const uint8_t* ring;
  Probe here;
  int n;
  int limit;
  int max_gap;
  int short_gap_limit;
  bool first_only;
  int best;
  // A probe length above this calls for a closer look: above best, or all
  // of the probe (the match may go on past it).
  int threshold;
  int gap;

  // A candidate whose probe length is above the threshold: measured in full
  // and perhaps recorded. False when the search is over: nothing later can
  // be longer. Rare, so kept out of the walk's loop.
  __attribute__((noinline)) bool measure(int p, int distance, int len) {
    int cap = distance < limit ? distance : limit;  // never into n itself
    if (len == kProbe && cap > kProbe)
      len += match_length(ring + n + kProbe, ring + p + kProbe, cap - kProbe);
    if (len > cap) len = cap;
    int g = distance - len;
    if (len > best && g <= max_gap && (len > kSixpackMinCopy || g <= short_gap_limit)) {
      best = len;
      gap = g;
      threshold = best < kProbe ? best : kProbe - 1;
      if (best == limit || first_only) return false;
    }
    return true;
  }

  bool visit(int p, int distance) {
    int len = probe_length(here, ring + p);
    return len <= threshold || measure(p, distance, len);
  }
};

// Outside word-list mode the result of a search is the first candidate of the
// longest length that qualifies, whatever order the tests take, so every
// candidate is measured at once from its first bytes. Returns the longest
// length above `best` (best itself when there is none) and its gap; with
// first_only, stops at the first one.
int search_chain(const Compressor* c, int n, uint32_t n_entry, int depth, int best, bool first_only,
                 int* gap) {
  const int limit = match_limit(c, n);
  int distance = head_distance(c, hash_key(c->ring, n), n);
  if (limit <= best || distance == 0) return best;
  const uint64_t* chain_links = c->chain_links;
  const int ring_size = c->ring_size;
  const unsigned window = n_entry - c->oldest;
  ChainSearch s;
  s.ring = c->ring;
  s.here = probe_load(c->ring + n);
  s.n = n;
  s.limit = limit;
  s.max_gap = c->model->max_gap;
  s.short_gap_limit = c->model->range_limit[kShortCopyRangeText + (c->binary_input ? 1 : 0)];
  s.first_only = first_only;
  s.best = best;
  s.threshold = best < kProbe ? best : kProbe - 1;
  s.gap = 0;
  int p = n - distance;
  if (p < 0) p += ring_size;
  const uint8_t* ring = c->ring;
  // The next older candidate q, if its distance grows and stays in the
  // window; false when the search is over.
  auto step = [&](int q) {
    int d = n - q;
    d += (d >> 31) & ring_size;
    if (static_cast<unsigned>(d - distance - 1) >= window - static_cast<unsigned>(distance))
      return false;
    distance = d;
    p = q;
    int len = probe_length(s.here, ring + q);
    return len <= s.threshold || s.measure(q, d, len);
  };
  int left = depth - 1;  // candidates after the head
  if (s.visit(p, distance) && left > 0) {
    for (;;) {
      uint64_t links = chain_links[p];
      if (left >= kLinks) {
        // A whole group without counting: the next group's address is its
        // last link.
        if (!step(static_cast<int>(links & kLinkMask)) ||
            !step(static_cast<int>((links >> 16) & kLinkMask)) ||
            !step(static_cast<int>((links >> 32) & kLinkMask)) ||
            !step(static_cast<int>(links >> 48)) || (left -= kLinks) == 0)
          break;
        continue;
      }
      // The last group the depth allows.
      for (int k = 0; k < left && step(static_cast<int>(links & kLinkMask)); ++k) links >>= 16;
      break;
    }
  }
  if (s.best > best) *gap = s.gap;
  return s.best;
}

// The searches of the lazy rule: at cur (deep) and at cur + 1 (shallow).
// Sets match_gap from the one at cur when it finds a copy. The look ahead
// only matters against a copy at cur, so it runs only then, and outside
// word-list mode it ends at the first candidate longer than that copy.
void find_longest_matches(Compressor* c, int cur, int depth, int next_depth, int* len,
                          int* next_len) {
  int ahead = cur + 1 == c->ring_size ? 0 : cur + 1;
  // ins, just entered, trails cur by 3.
  const uint32_t cur_entry = c->entered + 2;
  *next_len = 0;
  if (c->word_list_input) {
    *len = find_longest_match(c, cur, cur_entry, depth);
    if (*len >= kSixpackMinCopy) {
      int gap = c->match_gap;
      *next_len = find_longest_match(c, ahead, cur_entry + 1, next_depth);
      c->match_gap = gap;
    }
    return;
  }
  // Shorter ones change nothing the caller uses.
  const int none = kSixpackMinCopy - 1;
  int gap = 0;
  *len = search_chain(c, cur, cur_entry, depth, none, false, &gap);
  if (*len == none) {
    *len = 0;
    return;
  }
  c->match_gap = gap;
  int longer = search_chain(c, ahead, cur_entry + 1, next_depth, *len, true, &gap);
  if (longer > *len) *next_len = longer;
}

// Takes the input for a sorted word list when the lines among the first bytes
// share more than 16 leading bytes with the line before.
void detect_word_list(Compressor* c) {
  const uint8_t* ring = c->ring;
  int loaded = c->fill_pos < kWordListSpan ? c->fill_pos : kWordListSpan;
  int shared = 0;
  int start = 0;
  for (int j = 1; j < kWordListSpan && j < loaded; ++j) {
    if (ring[j - 1] != '\n') continue;
    for (int k = 0; j + k < loaded && ring[start + k] == ring[j + k]; ++k) ++shared;
    start = j;
  }
  if (shared > kWordListMinShared) c->word_list_input = true;
}

void encode(Compressor* c, int symbol) {
  SixpackBitWriter* writer = &c->writer;
  encode_symbol(
      c->model, [writer](uint32_t code, int n) { sixpack_put_code(writer, code, n); }, symbol);
}

void encode_copy(Compressor* c, int length) {
  const SixpackModel* model = c->model;
  int r = 0;
  while (model->range_limit[r] < c->match_gap) ++r;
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
  for (int k = 0; k < kSixpackMinCopy; ++k) {
    int byte = stream_get(in);
    if (byte < 0) return;
    encode(c, byte);
    ++c->bytes_read;
    store_byte(c, k, static_cast<uint8_t>(byte));
  }
  for (int k = 0; k < kLookAhead; ++k) {
    int byte = stream_get(in);
    if (byte < 0) break;
    store_byte(c, c->fill_pos++, static_cast<uint8_t>(byte));
    ++c->bytes_read;
    if (byte > 127) c->binary_input = true;
  }
  detect_word_list(c);

  const int ring_size = c->ring_size;
  const int next_depth = c->binary_input ? kNextDepthBinary : kNextDepthText;
  const int depth = c->binary_input ? kDepthBinary : kDepthText;
  int cur = kSixpackMinCopy;  // the position being coded
  int ins = 0;                // the next position to enter into the chains
  int skip = 0;               // positions still covered by the last copy
  bool full = false;
  bool input_ended = false;
  while (cur != c->fill_pos) {
    if (c->word_list_input && c->bytes_read % kWordListTestEvery == 0 && !word_list_pays_off(c))
      c->word_list_input = false;
    if (full) chain_drop_oldest(c, c->fill_pos);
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
        encode(c, c->ring[cur]);
      }
    }
    if (++cur == ring_size) cur = 0;
    if (++ins == ring_size) ins = 0;
    if (input_ended) continue;
    int byte = stream_get(in);
    if (byte < 0) {
      input_ended = true;
      full = false;
      continue;
    }
    store_byte(c, c->fill_pos, static_cast<uint8_t>(byte));
    ++c->bytes_read;
    if (++c->fill_pos == ring_size) {
      c->fill_pos = 0;
      full = true;
    }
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

int16_t compress_sixpack_stream(InStream* in, OutStream* out, SixpackModel* model) {
  init_sixpack_model(model);
  Compressor c;
  c.model = model;
  c.ring_size = model->ring_size;
  const size_t ring_size = static_cast<size_t>(c.ring_size);
  c.chain_head = static_cast<int16_t*>(malloc(kHashKeys * sizeof(int16_t)));
  c.chain_links = static_cast<uint64_t*>(malloc(ring_size * sizeof(uint64_t)));
  // Cleared, so that the bytes a mirror word reads past the input are defined.
  c.ring = static_cast<uint8_t*>(calloc(ring_size + kMirror, 1));
  int16_t status = 1;
  if (c.chain_head != nullptr && c.chain_links != nullptr && c.ring != nullptr) {
    for (int k = 0; k < kHashKeys; ++k) c.chain_head[k] = -1;
    c.entered = 0;
    c.oldest = 0;
    sixpack_writer_init(&c.writer, out);
    c.fill_pos = kSixpackMinCopy;
    c.match_gap = 0;
    c.binary_input = false;
    c.word_list_input = false;
    c.bytes_read = 0;
    run(&c, in);
    encode(&c, kSixpackEndSymbol);
    sixpack_finish_output(&c.writer);
    status = 0;
  } else {
    report_out_of_memory();
  }
  free(c.ring);
  free(c.chain_links);
  free(c.chain_head);
  return status;
}

int16_t compress_sixpack(const char* source, const char* destination) {
  SixpackModel model;
  if (!sixpack_model_allocate(&model, false)) {
    report_out_of_memory();
    return 1;
  }
  FILE* in_file = fopen(source, "rb");
  if (in_file == nullptr) {
    report_open_failure(source, 1);
    sixpack_model_release(&model);
    return 1;
  }
  FILE* out_file = fopen(destination, "wb");
  if (out_file == nullptr) {
    report_open_failure(destination, 0);
    fclose(in_file);
    sixpack_model_release(&model);
    return 1;
  }
  // Large buffers: off the stack.
  FileInStream* in = static_cast<FileInStream*>(malloc(sizeof(FileInStream)));
  FileOutStream* out = static_cast<FileOutStream*>(malloc(sizeof(FileOutStream)));
  int16_t status = 1;
  if (in == nullptr || out == nullptr) {
    report_out_of_memory();
  } else {
    file_in_init(in, in_file);
    file_out_init(out, out_file);
    status = compress_sixpack_stream(&in->in, &out->out, &model);
    file_out_finish(out);
  }
  free(out);
  free(in);
  fclose(out_file);
  fclose(in_file);
  sixpack_model_release(&model);
  return status;
}

bool compress_sixpack_buffer(const std::vector<uint8_t>& input, std::vector<uint8_t>* output) {
  SixpackModel model;
  if (!sixpack_model_allocate(&model, false)) return false;
  MemoryInStream in;
  memory_in_init(&in, input.data(), input.size());
  MemoryOutStream out;
  memory_out_init(&out, SIZE_MAX);
  int16_t status = compress_sixpack_stream(&in.in, &out.out, &model);
  sixpack_model_release(&model);
  bool ok = status == 0 && out.dropped == 0;
  if (ok) output->assign(out.data, out.data + memory_out_size(&out));
  memory_out_release(&out);
  return ok;
}
