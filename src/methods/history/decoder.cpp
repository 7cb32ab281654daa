#include "methods/history/decoder.h"

#include <stdlib.h>
#include <string.h>

#include "common/console.h"

namespace {

constexpr int32_t kProgressStep = 1024;

const char kPrematureEnd[] = "Error: Premature EOF encountered in history code\n";
const char kInvalidHeader[] = "Error: Invalid history stream header\n";

int16_t fail(const Console* console, const char* line) {
  console_write(console, line, strlen(line));
  return kDecodeFailed;
}

int16_t decode_symbols(const Console* console, HistoryState* state, OutStream* out, int32_t total,
                       HistoryRule rule) {
  // The loop works on a copy of the state, kept in registers, and hands it back.
  HistoryState s = *state;
  int16_t status = 0;
  int32_t remaining = total;
  int32_t mark = total;
  while (remaining != 0) {
    --remaining;
    uint8_t byte = history_next(&s, rule);
    if (bits_past_end(&s.input)) {
      status = fail(console, kPrematureEnd);
      break;
    }
    stream_put(out, byte);
    if (remaining < mark) {
      show_progress(console, total - remaining, total);
      mark -= kProgressStep;
    }
  }
  *state = s;
  return status;
}

int16_t decode_stream(const Console* console, BitReader* in, OutStream* out, HistoryRule rule) {
  uint32_t count = bits_read(in, kByteCountBits);
  HistoryState state;
  if (history_setup(console, &state, in, count) != 0) return kDecodeFailed;
  int16_t status = decode_symbols(console, &state, out, static_cast<int32_t>(count), rule);
  *in = state.input;
  history_release(&state);
  return status;
}

}  // namespace

int16_t history_setup(const Console* console, HistoryState* state, BitReader* input,
                      uint32_t byte_count) {
  uint32_t index_bits = bits_read(input, kWidthFieldBits);
  if (bits_past_end(input)) return fail(console, kPrematureEnd);
  if (byte_count > kLargestByteCount || index_bits >= kWidthLimit)
    return fail(console, kInvalidHeader);
  uint16_t size = static_cast<uint16_t>(1u << index_bits);
  // A size of 0 counts as memory refused.
  uint8_t* table = size == 0 ? nullptr : static_cast<uint8_t*>(malloc(size));
  if (table == nullptr) {
    report_out_of_memory(console);
    return kDecodeFailed;
  }
  for (uint32_t i = 0; i < size; ++i) table[i] = static_cast<uint8_t>(i);
  state->cursor = 0;
  state->index_bits = static_cast<int32_t>(index_bits);
  state->table = table;
  state->table_size = size;
  state->input = *input;
  return 0;
}

void history_release(HistoryState* state) { free(state->table); }

int16_t history_decode(const Console* console, BitReader* in, OutStream* out) {
  return decode_stream(console, in, out, HistoryRule::kEveryByte);
}

int16_t literal_history_decode(const Console* console, BitReader* in, OutStream* out) {
  return decode_stream(console, in, out, HistoryRule::kLiteralsOnly);
}

int16_t history_decode_stream(const Console* console, InStream* in, int64_t, OutStream* out) {
  return decode_bit_stream(console, in, out, history_decode);
}

int16_t literal_history_decode_stream(const Console* console, InStream* in, int64_t,
                                      OutStream* out) {
  return decode_bit_stream(console, in, out, literal_history_decode);
}

int16_t decode_history(const FileEnv* env, const char* source, const char* destination) {
  return decode_bit_file(env, source, destination, history_decode);
}

int16_t decode_literal_history(const FileEnv* env, const char* source, const char* destination) {
  return decode_bit_file(env, source, destination, literal_history_decode);
}
