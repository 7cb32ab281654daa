// Method 0 decoder: SIXPACK stream in, the original bytes out.
#pragma once

#include <stdint.h>
#include <string.h>

#include "common/console.h"
#include "common/stream.h"
#include "methods/file_entry.h"
#include "methods/sixpack/decode_tree.h"

// Bit input, most significant bit of each byte first. `in_bits` holds the
// bits not yet taken, the next one in bit 63, and `in_bits_left` counts them.
// Past the end of the input the reader appends zero bits and counts them in
// `padding`; once fewer bits are left than were padded, a bit past the end was
// taken (sixpack_reader_overrun). The decoder tests that after every symbol
// and discards the symbol.
struct SixpackBitReader {
  uint64_t in_bits;
  int in_bits_left;
  int padding;
  InStream* in;
};

void sixpack_reader_init(SixpackBitReader* reader, InStream* in);

// `bits` with `left` valid bits, topped up to at least 57 from `in` (zero
// padding past its end). Returned by value, so the reader's fields can stay in
// registers.
struct SixpackTopUp {
  uint64_t bits;
  int left;
  int padding;
};
SixpackTopUp sixpack_top_up(InStream* in, uint64_t bits, int left);

inline void sixpack_reader_top_up(SixpackBitReader* reader) {
  SixpackTopUp t = sixpack_top_up(reader->in, reader->in_bits, reader->in_bits_left);
  reader->in_bits = t.bits;
  reader->in_bits_left = t.left;
  reader->padding += t.padding;
}

inline bool sixpack_reader_overrun(const SixpackBitReader* reader) {
  return reader->in_bits_left < reader->padding;
}

// The n (1 to 16) bits read as a number, last bit read in bit 0.
inline int reverse_bits(uint32_t x, int n) {
  x = ((x & 0x5555u) << 1) | ((x >> 1) & 0x5555u);
  x = ((x & 0x3333u) << 2) | ((x >> 2) & 0x3333u);
  x = ((x & 0x0F0Fu) << 4) | ((x >> 4) & 0x0F0Fu);
  x = ((x & 0x00FFu) << 8) | ((x >> 8) & 0x00FFu);
  return static_cast<int>(x >> (16 - n));
}

// The next n bits (1 to 16) as a number whose first bit read is bit 0.
inline int sixpack_get_bits(SixpackBitReader* reader, int n) {
  if (reader->in_bits_left < n) sixpack_reader_top_up(reader);
  uint32_t first_is_top = static_cast<uint32_t>(reader->in_bits >> (64 - n));
  reader->in_bits <<= n;
  reader->in_bits_left -= n;
  return reverse_bits(first_is_top, n);
}

// Results of expand_sixpack_stream.
constexpr int16_t kSixpackComplete = 0;
constexpr int16_t kSixpackOutOfMemory = 1;  // the ring could not be allocated
constexpr int16_t kSixpackCutShort = 2;     // the input ended before the end symbol

// Decodes the stream from `in` to `out` with `tree` (the caller's; its tree
// starts afresh here). Bytes after the end symbol are left unread as far as
// the bit buffer allows. On kSixpackCutShort, `out` holds every byte of the
// symbols that were complete.
int16_t expand_sixpack_stream(InStream* in, OutStream* out, SixpackDecodeTree* tree);
// The decoder's ring is kept unrolled: ring_size bytes of history (zero before
// the first output byte) followed by this room for new output. Copies then
// never wrap, and new output leaves in blocks; when the room is used up, the
// last ring_size bytes slide back to the front.
constexpr int kSixpackOutputRoom = 40960;
// The same with `tree` as decode_tree_init leaves it (or a copy of such a
// tree), in a ring of the caller's of kSixpackRingSize + kSixpackOutputRoom
// bytes (any contents); nullptr: the ring is allocated here.
int16_t expand_sixpack_with_ring(InStream* in, OutStream* out, SixpackDecodeTree* tree,
                                 uint8_t* ring);

// The method-0 core in the shape of the method table (it reports no
// progress): the tree allocated here. Fails with kOutOfMemory when memory
// runs out; a stream cut short ends the run (kDecodeRunEnds, kSixpackCut).
DecodeResult sixpack_decode_stream(const Console* console, InStream* in, int64_t source_size,
                                   OutStream* out);

// The method-0 entry of decode_file, with the results of sixpack_decode_stream;
// an unopenable source or destination fails without words.
DecodeResult decode_sixpack(const FileEnv* env, const char* source, const char* destination);
