#include "methods/sixpack/compressor.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "driver/console.h"

namespace {

constexpr int kHashKeys = 16384;
constexpr int kHashMask = kHashKeys - 1;
constexpr int16_t kNoPosition = -1;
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

struct Compressor {
  SixpackModel* model;
  SixpackBitWriter writer;
  int ring_size;
  uint8_t* ring;  // ring_size bytes, then the mirror of the first kMirror
  int16_t* chain_head;
  int16_t* chain_tail;
  int16_t* chain_next;
  int16_t* chain_prev;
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

void chain_insert(Compressor* c, int n) {
  int k = hash_key(c->ring, n);
  int head = c->chain_head[k];
  if (head == kNoPosition) {
    c->chain_tail[k] = static_cast<int16_t>(n);
    c->chain_next[n] = kNoPosition;
  } else {
    c->chain_next[n] = static_cast<int16_t>(head);
    c->chain_prev[head] = static_cast<int16_t>(n);
  }
  c->chain_head[k] = static_cast<int16_t>(n);
  c->chain_prev[n] = kNoPosition;
}

// Removes the oldest position of n's chain, which as called is n itself.
void chain_drop_oldest(Compressor* c, int n) {
  int k = hash_key(c->ring, n);
  int tail = c->chain_tail[k];
  if (c->chain_head[k] == tail) {
    c->chain_head[k] = kNoPosition;
  } else {
    int newer = c->chain_prev[tail];
    c->chain_next[newer] = kNoPosition;
    c->chain_tail[k] = static_cast<int16_t>(newer);
  }
}

// Leading bytes that a and b share, at most cap; reads up to 7 bytes past.
inline int match_length(const uint8_t* a, const uint8_t* b, int cap) {
  for (int len = 0; len < cap; len += 8) {
    uint64_t x, y;
    memcpy(&x, a + len, sizeof x);
    memcpy(&y, b + len, sizeof y);
    if (x != y) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      len += __builtin_ctzll(x ^ y) / 8;
#else
      len += __builtin_clzll(x ^ y) / 8;
#endif
      return len < cap ? len : cap;
    }
  }
  return cap;
}

// The longest match for position n among the newest `depth` candidates of its
// chain; sets match_gap when it records one. Nearest wins among equals. A
// result below 3 comes back as 0: only copies use it.
int find_longest_match(Compressor* c, int n, int depth) {
  const int ring_size = c->ring_size;
  if (n == ring_size) n = 0;
  // A match ends at fill_pos (the end of what was read) and at 64 bytes.
  int limit = c->fill_pos - n;
  if (limit < 0) limit += ring_size;
  if (limit > kSixpackMaxCopy) limit = kSixpackMaxCopy;
  if (limit < kSixpackMinCopy) return 0;

  const SixpackModel* model = c->model;
  const int max_gap = model->max_gap;
  const int short_gap_limit = model->range_limit[kShortCopyRangeText + (c->binary_input ? 1 : 0)];
  const int word_list_gap = model->range_limit[kWordListMaxGapRange];
  const bool word_list = c->word_list_input;
  const uint8_t* ring = c->ring;
  const int16_t* chain_next = c->chain_next;
  // Outside word-list mode a candidate matters only when it can be recorded,
  // and recorded lengths below 3 change nothing the caller uses.
  int best = word_list ? 0 : kSixpackMinCopy - 1;
  int count = 0;
  for (int p = c->chain_head[hash_key(ring, n)]; p != kNoPosition; p = chain_next[p]) {
    if (++count > depth) break;
    int distance = n - p;
    if (distance < 0) distance += ring_size;
    int cap = distance < limit ? distance : limit;  // never into n itself
    if (!word_list && cap <= best) continue;
    if (ring[n + best] != ring[p + best]) continue;
    int len = match_length(ring + n, ring + p, cap);
    int gap = distance - len;
    if (word_list && gap > word_list_gap) break;
    if (len > best && gap <= max_gap && (len > kSixpackMinCopy || gap <= short_gap_limit)) {
      best = len;
      c->match_gap = gap;
      if (best == limit) break;  // nothing later can be longer
    }
  }
  return best >= kSixpackMinCopy ? best : 0;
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
      c->model, [writer](int bit) { sixpack_put_bit(writer, bit); }, symbol);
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
      int next_len = find_longest_match(c, cur + 1, next_depth);
      int len = find_longest_match(c, cur, depth);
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
  c.chain_tail = static_cast<int16_t*>(malloc(kHashKeys * sizeof(int16_t)));
  c.chain_next = static_cast<int16_t*>(malloc(ring_size * sizeof(int16_t)));
  c.chain_prev = static_cast<int16_t*>(malloc(ring_size * sizeof(int16_t)));
  // Cleared, so that the bytes a mirror word reads past the input are defined.
  c.ring = static_cast<uint8_t*>(calloc(ring_size + kMirror, 1));
  int16_t status = 1;
  if (c.chain_head != nullptr && c.chain_tail != nullptr && c.chain_next != nullptr &&
      c.chain_prev != nullptr && c.ring != nullptr) {
    for (int k = 0; k < kHashKeys; ++k) c.chain_head[k] = kNoPosition;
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
  free(c.chain_prev);
  free(c.chain_next);
  free(c.chain_tail);
  free(c.chain_head);
  return status;
}

int16_t compress_sixpack(const char* source, const char* destination) {
  SixpackModel model;
  if (!sixpack_model_allocate(&model)) {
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
  if (!sixpack_model_allocate(&model)) return false;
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
