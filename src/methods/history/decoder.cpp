/*
 * Decodes both history codes with one loop, the rule alone telling them apart. decode_stream reads
 * the byte count, history_setup the index width and the table, decode_symbols produces the bytes,
 * and history_release frees the table. The bit reader moves into the state for the loop and is
 * copied back to the caller afterwards, so that reading can go on from there.
 */
#include "methods/history/decoder.h"

#include <stdlib.h>
#include <string.h>

namespace {

constexpr int32_t kProgressStep = 1024;

DecodeResult decode_symbols(const Console* console, HistoryState* state, OutStream* out,
                            int32_t total, HistoryRule rule) {
  // The loop works on a copy of the state, kept in registers, and hands it back.
  HistoryState s = *state;
  DecodeResult result = decode_done();
  int32_t remaining = total;
  int32_t mark = total;
  while (remaining != 0) {
    --remaining;
    uint8_t byte = history_next(&s, rule);
    // Tested before the byte is written: past the end all bits read as 1, so a cut stream would
    // otherwise yield literals of 255.
    if (bits_past_end(&s.input)) {
      result = decode_failed(DecodeMessage::kHistoryCut);
      break;
    }
    stream_put(out, byte);
    // With a total of 3000, progress shows after bytes 1, 1025 and 2049; the mark is then -72,
    // which `remaining` never falls below.
    if (remaining < mark) {
      show_progress(console, total - remaining, total);
      mark -= kProgressStep;
    }
  }
  *state = s;
  return result;
}

DecodeResult decode_stream(const Console* console, BitReader* in, OutStream* out,
                           HistoryRule rule) {
  uint32_t count = bits_read(in, kByteCountBits);
  HistoryState state;
  DecodeResult setup = history_setup(&state, in, count);
  // A failed setup leaves `state` unset, so this return must come before history_release.
  if (setup.status != kDecodeDone) return setup;
  // Setup refused counts above 2^31 - 1, so the cast keeps the value.
  DecodeResult result = decode_symbols(console, &state, out, static_cast<int32_t>(count), rule);
  *in = state.input;
  history_release(&state);
  return result;
}

}  // namespace

DecodeResult history_setup(HistoryState* state, BitReader* input, uint32_t byte_count) {
  uint32_t index_bits = bits_read(input, kWidthFieldBits);
  // Covers the byte count too, as a reader once past the end stays so. It comes before the range
  // test: an empty input reads a count of 0xFFFFFFFF, yet is reported as cut, not as a bad header.
  if (bits_past_end(input)) return decode_failed(DecodeMessage::kHistoryCut);
  if (byte_count > kLargestByteCount || index_bits >= kWidthLimit)
    return decode_failed(DecodeMessage::kHistoryHeader);
  uint16_t size = static_cast<uint16_t>(1u << index_bits);
  // A size of 0 counts as memory refused.
  uint8_t* table = size == 0 ? nullptr : static_cast<uint8_t*>(malloc(size));
  if (table == nullptr) return decode_failed(DecodeMessage::kOutOfMemory);
  for (uint32_t i = 0; i < size; ++i) table[i] = static_cast<uint8_t>(i);
  state->cursor = 0;
  state->index_bits = static_cast<int32_t>(index_bits);
  state->table = table;
  state->table_size = size;
  state->input = *input;
  return decode_done();
}

// Call once, after a setup that succeeded; the pointer is not cleared.
void history_release(HistoryState* state) { free(state->table); }

DecodeResult history_decode(const Console* console, BitReader* in, OutStream* out) {
  return decode_stream(console, in, out, HistoryRule::kEveryByte);
}

DecodeResult literal_history_decode(const Console* console, BitReader* in, OutStream* out) {
  return decode_stream(console, in, out, HistoryRule::kLiteralsOnly);
}

// The source size goes unused, since the stream carries its own byte count.
DecodeResult history_decode_stream(const Console* console, InStream* in, int64_t, OutStream* out) {
  return decode_bit_stream(console, in, out, history_decode);
}

DecodeResult literal_history_decode_stream(const Console* console, InStream* in, int64_t,
                                           OutStream* out) {
  return decode_bit_stream(console, in, out, literal_history_decode);
}

DecodeResult decode_history(const FileEnv* env, const char* source, const char* destination) {
  return decode_bit_file(env, source, destination, history_decode);
}

DecodeResult decode_literal_history(const FileEnv* env, const char* source,
                                    const char* destination) {
  return decode_bit_file(env, source, destination, literal_history_decode);
}
