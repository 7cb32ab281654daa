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

#include "common/stream.h"
#include "methods/bit_reader.h"

enum class HistoryRule : uint8_t {
  kEveryByte,     // method 4
  kLiteralsOnly,  // method 5
};

struct HistoryState {
  int32_t cursor;      // the entry the next stored byte overwrites, below table_size
  int32_t index_bits;  // K
  uint8_t* table;      // table_size bytes
  int32_t table_size;  // 2^K
  BitReader input;     // the source, taken over by history_setup
};

// Reads K after the byte count `byte_count`, tests the header, allocates the
// history and gives it its first content; the state then reads on from its
// own copy of `input`. Done when ready. Fails with nothing allocated when the
// header runs past the end of the input (kHistoryCut), is out of range
// (kHistoryHeader), or the history cannot be allocated (kOutOfMemory; the size
// is 16-bit, so K from 16 to 31 gives 0 bytes, which no allocation grants).
DecodeResult history_setup(HistoryState* state, BitReader* input, uint32_t byte_count);

// Stores `byte` at the cursor and advances the cursor. With `enters` false
// (an indexed byte of method 5) the history stays as it was; the choice is
// made without a branch.
inline void history_put(HistoryState* state, uint8_t byte, bool enters = true) {
  uint8_t* entry = state->table + state->cursor;
  const uint8_t keep = static_cast<uint8_t>(0u - static_cast<uint32_t>(!enters));
  *entry = static_cast<uint8_t>(byte ^ ((byte ^ *entry) & keep));
  state->cursor += enters;
  if (state->cursor == state->table_size) state->cursor = 0;
}

// Decodes one symbol and updates the history as `rule` says. Whether it took
// bits from past the end of the input is for the caller to test. Both forms of
// a symbol are worked out and one is chosen, with no branch to mispredict.
inline uint8_t history_next(HistoryState* state, HistoryRule rule) {
  BitReader* in = &state->input;
  bits_refill(in);
  const uint32_t index_bits = static_cast<uint32_t>(state->index_bits);
  const uint64_t after_flag = in->bits << 1;
  // All ones for a literal, 0 for an index.
  const uint32_t literal = 0u - static_cast<uint32_t>(in->bits >> 63);
  const uint32_t from_table = state->table[(after_flag >> (63 - index_bits)) >> 1];
  const uint32_t byte =
      from_table ^ ((from_table ^ static_cast<uint32_t>(after_flag >> 56)) & literal);
  bits_take(in, 1 + (index_bits ^ ((index_bits ^ 8) & literal)));
  history_put(state, static_cast<uint8_t>(byte), literal != 0 || rule == HistoryRule::kEveryByte);
  return static_cast<uint8_t>(byte);
}

void history_release(HistoryState* state);

// Decoder cores: done when N bytes were produced. Failed for a header refused
// by history_setup, or a symbol that takes bits past the end of the input
// (kHistoryCut); that symbol is not written, what came before stays in `out`.
DecodeResult history_decode(const Console* console, BitReader* in, OutStream* out);
DecodeResult literal_history_decode(const Console* console, BitReader* in, OutStream* out);
// The same over any input, in the shape of the method table.
DecodeResult history_decode_stream(const Console* console, InStream* in, int64_t source_size,
                                   OutStream* out);
DecodeResult literal_history_decode_stream(const Console* console, InStream* in,
                                           int64_t source_size, OutStream* out);

// Decoder entries of the method table (see decode_bit_file for the opening failures).
DecodeResult decode_history(const FileEnv* env, const char* source, const char* destination);
DecodeResult decode_literal_history(const FileEnv* env, const char* source,
                                    const char* destination);
