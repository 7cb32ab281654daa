// Bit input of methods 3 to 6: the bits of a byte stream, the most significant
// bit of each byte first, gathered into numbers whose first bit read is their
// most significant. Past the end of the input every bit reads as 1; the reader
// remembers when a delivered bit came from there, so a decoder can refuse the
// token that took it.
#pragma once

#include <stdint.h>
#include <string.h>

#include "common/stream.h"
#include "methods/file_entry.h"

// The reader that the decoder cores use, over any InStream. It is a value
// that a decoding loop may copy into a local and back, so that its fields stay
// in registers; the slow path takes and returns it by value for the same reason.
//
// bits:    the buffered bits, the next one to deliver in bit 63. Below the
//          buffered ones lie 0-bits or the first bits of the next input byte,
//          which the refill that takes the byte ORs in again, to no effect.
// count:   how many bits are buffered, 0 to 64.
// padding: how many of the buffered bits, the last ones, are 1-bits from past
//          the end of the input. A delivered bit came from past the end exactly
//          when count < padding; refills keep that so (padding then stays 65).
// next, end: the unread part of the input's current block. The reader takes
//          the InStream over: `in` hears of a block again only when it is used up.
// ended:   the input has reported its end and is not asked again.
struct BitReader {
  uint64_t bits;
  uint32_t count;
  uint32_t padding;
  const uint8_t* next;
  const uint8_t* end;
  InStream* in;
  bool ended;
};

// A refill leaves at least this many bits buffered, so one refill covers a
// whole token of any method (at most 1 + 15 + 15 bits). It is also the shift
// that puts a byte at the top of the 64 bits, and as it is 0b111000, a count
// below 64 ORed with it is that count plus whole bytes.
constexpr uint32_t kBitsAfterRefill = 56;

void bit_reader_init(BitReader* reader, InStream* in);
// Fewer than eight bytes left in the block: refills byte by byte, fetching
// the next block, or pads with 1-bits up to 64 once the input has ended.
BitReader bits_refill_slowly(BitReader reader);

inline void bits_refill(BitReader* reader) {
  if (reader->count >= kBitsAfterRefill) return;
  if (reader->end - reader->next < 8) {
    // Through a temporary, so that the caller's reader never becomes the
    // call's return slot and can stay in registers.
    const BitReader refilled = bits_refill_slowly(*reader);
    *reader = refilled;
    return;
  }
  // Eight bytes at once, the first one on top; as many whole bytes as fit
  // are counted.
  uint64_t word;
  memcpy(&word, reader->next, sizeof word);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  reader->bits |= word >> reader->count;
  reader->next += (63 - reader->count) >> 3;
  reader->count |= kBitsAfterRefill;
}

// The next n bits, 0 <= n <= 32; needs n bits buffered (bits_refill gives them).
inline uint32_t bits_take(BitReader* reader, uint32_t n) {
  // Two shifts, so that n = 0 gives 0 without a shift by 64.
  uint32_t value = static_cast<uint32_t>((reader->bits >> (63 - n)) >> 1);
  reader->bits <<= n;
  reader->count -= n;
  return value;
}

inline bool bits_past_end(const BitReader* reader) { return reader->count < reader->padding; }

// The next n bits with refills as needed: 0 for n <= 0; above 32 all n bits are
// consumed and the last 32 remain.
uint32_t bits_read(BitReader* reader, int32_t n);

// The streams of methods 3 to 6 open with a byte count below 2^31 and then
// widths below 32, as fields of these sizes.
constexpr int32_t kByteCountBits = 32;
constexpr uint32_t kLargestByteCount = 0x7FFFFFFF;
constexpr int32_t kWidthFieldBits = 8;
constexpr uint32_t kWidthLimit = 32;

// A decoder core of methods 3 to 6 over a bit reader.
using BitStreamDecoder = DecodeResult (*)(const Console* console, BitReader* in, OutStream* out);

// The entry shape of methods 3 to 6: run_file_entry (file_entry.h) with the
// source opened "rb" and `decode` over a bit reader of it.
DecodeResult decode_bit_file(const FileEnv* env, const char* source, const char* destination,
                             BitStreamDecoder decode);
// The same core over any input.
DecodeResult decode_bit_stream(const Console* console, InStream* in, OutStream* out,
                               BitStreamDecoder decode);
