// Methods 4 ("-ZPW004A-") and 5 ("-ZPW004B-"), the history codes. A stream is
// a 32-bit byte count N, an 8-bit index width K, then exactly N symbols, every
// field most significant bit first with no byte alignment. A symbol is a flag
// bit, then either an 8-bit literal (flag 1) or a K-bit index (flag 0) into a
// table of 2^K recent bytes, the history, whose entry i starts as i mod 256.
// In method 4 every output byte enters the history, in method 5 only literals.
//
// Progress: after each byte written, when the bytes still to produce are below
// a mark (starting at N), show_progress(done, N) is called and the mark drops
// by 1024.
#pragma once

#include <stdint.h>

#include "methods/bit_file.h"
#include "methods/stream.h"

enum class HistoryRule : uint8_t {
  kEveryByte,     // method 4
  kLiteralsOnly,  // method 5
};

struct HistoryState {
  int32_t cursor;      // the entry the next stored byte overwrites, below table_size
  int32_t index_bits;  // K
  uint8_t* table;      // table_size bytes
  int32_t table_size;  // 2^K
  BitReader* input;
};

// Reads K after the byte count `byte_count`, tests the header, allocates the
// history and gives it its first content. 0 when ready; 1 with the message
// printed and nothing allocated when the header runs past the end of the input
// ("Error: Premature EOF encountered in history code\n"), is out of range
// ("Error: Invalid history stream header\n"), or the history cannot be
// allocated ("Error: Out of memory\n"; the size is 16-bit, so K from 16 to 31
// gives 0 bytes, which no allocation grants).
int16_t history_setup(HistoryState* state, BitReader* input, uint32_t byte_count);

inline void history_put(HistoryState* state, uint8_t byte) {
  state->table[state->cursor] = byte;
  if (++state->cursor == state->table_size) state->cursor = 0;
}

// Decodes one symbol and updates the history as `rule` says. Whether it took
// bits from past the end of the input is for the caller to test.
inline uint8_t history_next(HistoryState* state, HistoryRule rule) {
  BitReader* in = state->input;
  bits_refill(in);
  if (bits_take(in, 1) != 0) {
    uint8_t literal = static_cast<uint8_t>(bits_take(in, 8));
    history_put(state, literal);
    return literal;
  }
  uint8_t byte = state->table[bits_take(in, static_cast<uint32_t>(state->index_bits))];
  if (rule == HistoryRule::kEveryByte) history_put(state, byte);
  return byte;
}

void history_release(HistoryState* state);

// Decoder cores: 0 when N bytes were produced. 1 with the message printed for a
// header refused by history_setup, or a symbol that takes bits past the end of
// the input ("Error: Premature EOF encountered in history code\n"); that symbol
// is not written, what came before stays in `out`.
int16_t history_decode(BitReader* in, OutStream* out);
int16_t literal_history_decode(BitReader* in, OutStream* out);

// Decoder entries of the registry (see decode_bit_file for the opening failures).
int16_t decode_history(const char* source, const char* destination);
int16_t decode_literal_history(const char* source, const char* destination);
