// Method 0 compressor: hash-chain LZ over the SIXPACK ring, coded with the
// adaptive model. Its output is fully determined by its input; the decoder
// reads it back exactly.
#pragma once

#include <stdint.h>

#include <vector>

#include "common/console.h"
#include "common/stream.h"
#include "methods/encoder_input.h"
#include "methods/sixpack/model.h"

// Bit output, most significant bit of each byte first. `out_accumulator`
// holds the `out_bit_count` pending bits (0..63), the newest in bit 0; whole
// 64-bit words go to `out` at once. `bytes_flushed` counts bytes handed on.
struct SixpackBitWriter {
  uint64_t out_accumulator;
  int out_bit_count;
  uint32_t bytes_flushed;
  OutStream* out;
};

void sixpack_writer_init(SixpackBitWriter* writer, OutStream* out);
void sixpack_writer_flush_word(SixpackBitWriter* writer);

// The low n bits of code (n from 1 to 32), the most significant first.
inline void sixpack_put_code(SixpackBitWriter* writer, uint32_t code, int n) {
  int room = 64 - writer->out_bit_count;
  if (n < room) {
    writer->out_accumulator = (writer->out_accumulator << n) | code;
    writer->out_bit_count += n;
    return;
  }
  // Fill the word, hand it on, keep the rest.
  int rest = n - room;
  writer->out_accumulator = (writer->out_accumulator << (room - 1) << 1) | (code >> rest);
  writer->out_bit_count = 64;
  sixpack_writer_flush_word(writer);
  writer->out_accumulator = code & ((uint64_t{1} << rest) - 1);
  writer->out_bit_count = rest;
}

// The low n bits of value (n from 1 to 16), bit 0 first.
inline void sixpack_put_bits(SixpackBitWriter* writer, int value, int n) {
  uint32_t x = static_cast<uint32_t>(value) & 0xFFFFu;
  x = ((x & 0x5555u) << 1) | ((x >> 1) & 0x5555u);
  x = ((x & 0x3333u) << 2) | ((x >> 2) & 0x3333u);
  x = ((x & 0x0F0Fu) << 4) | ((x >> 4) & 0x0F0Fu);
  x = ((x & 0x00FFu) << 8) | ((x >> 8) & 0x00FFu);
  sixpack_put_code(writer, x >> (16 - n), n);
}

// Writes the pending bits, the last byte filled up with zero bits.
void sixpack_finish_output(SixpackBitWriter* writer);

// Whole stream bytes produced so far (pending complete bytes included).
inline uint32_t sixpack_bytes_written(const SixpackBitWriter* writer) {
  return writer->bytes_flushed + static_cast<uint32_t>(writer->out_bit_count / 8);
}

// Codes all of `in` into `out` with `model` (allocated by the caller; its tree
// starts afresh here). 0 when the stream is complete; 1 when a buffer cannot
// be allocated ("Error: Out of memory" printed, nothing written).
int16_t compress_sixpack_stream(const Console* console, InStream* in, OutStream* out,
                                SixpackModel* model);

// The method table's encoder: the model allocated for this run. False when
// memory runs out (nothing written then).
bool sixpack_encode_stream(EncoderInput* input, OutStream* out);

// In memory (tests, benchmarks, fuzzers). False when memory runs out.
bool compress_sixpack_buffer(const std::vector<uint8_t>& input, std::vector<uint8_t>* output);
