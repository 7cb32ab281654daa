// Method 0 decoder: SIXPACK stream in, the original bytes out.
#pragma once

#include <stdint.h>
#include <string.h>

#include "methods/sixpack/model.h"
#include "methods/stream.h"

// Bit input, most significant bit of each byte first. `in_bits` holds the bits
// not yet taken, the next one in bit 63, and `in_bits_left` counts them. Once
// the input is used up the reader supplies zero bits and sets `ended`; the
// decoder tests it after every symbol and discards that symbol.
struct SixpackBitReader {
  uint64_t in_bits;
  int in_bits_left;
  bool ended;
  InStream* in;
};

void sixpack_reader_init(SixpackBitReader* reader, InStream* in);

// Up to 64 more bits of `in`, the first in bit 63; count 0 at the end. Kept
// apart from the reader, whose fields can then live in registers.
struct SixpackBitLoad {
  uint64_t bits;
  int count;
};
SixpackBitLoad sixpack_load_bits(InStream* in);

inline int sixpack_get_bit(SixpackBitReader* reader) {
  if (reader->in_bits_left == 0) {
    SixpackBitLoad load = sixpack_load_bits(reader->in);
    if (load.count == 0) {
      reader->ended = true;
      load.count = 64;
    }
    reader->in_bits = load.bits;
    reader->in_bits_left = load.count;
  }
  int bit = static_cast<int>(reader->in_bits >> 63);
  reader->in_bits <<= 1;
  --reader->in_bits_left;
  return bit;
}

// The n (at most 16) bits read as a number, last bit read in bit 0.
inline int reverse_bits(uint32_t x, int n) {
  x = ((x & 0x5555u) << 1) | ((x >> 1) & 0x5555u);
  x = ((x & 0x3333u) << 2) | ((x >> 2) & 0x3333u);
  x = ((x & 0x0F0Fu) << 4) | ((x >> 4) & 0x0F0Fu);
  x = ((x & 0x00FFu) << 8) | ((x >> 8) & 0x00FFu);
  return static_cast<int>(x >> (16 - n));
}

// The next n bits (at most 16) as a number whose first bit read is bit 0.
inline int sixpack_get_bits(SixpackBitReader* reader, int n) {
  if (n > 0 && reader->in_bits_left >= n) {
    uint32_t first_is_top = static_cast<uint32_t>(reader->in_bits >> (64 - n));
    reader->in_bits <<= n;
    reader->in_bits_left -= n;
    return reverse_bits(first_is_top, n);
  }
  int value = 0;
  for (int i = 0; i < n; ++i) value |= sixpack_get_bit(reader) << i;
  return value;
}

// Results of expand_sixpack_stream.
constexpr int16_t kSixpackComplete = 0;
constexpr int16_t kSixpackOutOfMemory = 1;  // "Error: Out of memory" printed
constexpr int16_t kSixpackCutShort = 2;     // the input ended before the end symbol

// Decodes the stream from `in` to `out` with `model` (allocated by the caller;
// its tree starts afresh here). Bytes after the end symbol are left unread as
// far as the bit buffer allows. On kSixpackCutShort, `out` holds every byte of
// the symbols that were complete. Nothing is printed except the out-of-memory
// line.
int16_t expand_sixpack_stream(InStream* in, OutStream* out, SixpackModel* model);

// The method-0 entry of decode_file. 0 success, 1 failure (out of memory is
// reported; an unopenable source or destination is not). A stream cut short
// prints " UNEXPECTED END OF FILE" on standard error and ends the run with
// status 1, removing its temporaries and the partly written output.
int16_t decode_sixpack(const char* source, const char* destination);
