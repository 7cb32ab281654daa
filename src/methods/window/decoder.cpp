#include "methods/window/decoder.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Method 3 reads its flag bit, then either a literal or a position.
constexpr uint32_t kFlagBits = 1;
constexpr uint32_t kLiteralBits = 8;
// Codes below this are literals; in method 6 a copy's code is its position plus this.
constexpr uint32_t kLiteralCodes = 256;
// Method 6 codes need room for the literals.
constexpr uint32_t kCodedLeastWidth = 8;
constexpr uint32_t kCodedMostWidth = 15;
constexpr int32_t kProgressStep = 1024;
// Copies up to this long go as two 8-byte words when they do not wrap.
constexpr int32_t kShortCopy = 16;

// A buffer of a 16-bit size; a size of 0 counts as memory refused.
uint8_t* allocate(uint16_t size) {
  return size == 0 ? nullptr : static_cast<uint8_t*>(malloc(size));
}

inline int32_t smaller(int32_t a, int32_t b) { return a < b ? a : b; }

// Masks for the first n bytes of two 8-byte words: bytes 16 - n to 31 - n.
constexpr uint8_t kFirstBytes[2 * kShortCopy] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

inline uint64_t load_word(const uint8_t* p) {
  uint64_t word;
  memcpy(&word, p, sizeof word);
  return word;
}

inline void store_word(uint8_t* p, uint64_t word) { memcpy(p, &word, sizeof word); }

// A copy of up to 16 bytes whose source and target lie inside the window
// without wrapping goes as two words: both are read before anything is
// stored, so the copy sees the window as it stood; the bytes past its length
// are stored back unchanged in the window and left as free room in `out`.
// False when it does not apply; window_copy then does the copy.
inline bool copy_short(WindowState* s, OutStream* out, int32_t position) {
  const int32_t length = s->copy_length;
  const int32_t at = s->write_pos;
  const int32_t size = s->window_size;
  if (length > kShortCopy || position > size - kShortCopy || at > size - kShortCopy ||
      out->end - out->next < kShortCopy)
    return false;
  uint8_t* w = s->window;
  const uint64_t low = load_word(w + position);
  const uint64_t high = load_word(w + position + 8);
  const uint64_t low_mask = load_word(kFirstBytes + kShortCopy - length);
  const uint64_t high_mask = load_word(kFirstBytes + kShortCopy + 8 - length);
  const uint64_t old_low = load_word(w + at);
  const uint64_t old_high = load_word(w + at + 8);
  store_word(w + at, (low & low_mask) | (old_low & ~low_mask));
  store_word(w + at + 8, (high & high_mask) | (old_high & ~high_mask));
  store_word(out->next, low);
  store_word(out->next + 8, high);
  out->next += length;
  s->write_pos = at + length == size ? 0 : at + length;
  return true;
}

// Gathers the copy at `position` into copy_buffer, hands it to `out`, then
// appends it to the window; returns the new write_pos. The state comes by
// value so that the decoding loop's copy of it can stay in registers.
int32_t window_copy(WindowState s, OutStream* out, int32_t position) {
  const int32_t length = s.copy_length;
  const int32_t size = s.window_size;
  uint8_t* const gathered = s.copy_buffer;
  // The source runs from `position` to the window's end, wraps to 0 and, for a
  // copy longer than the window, repeats with period window_size.
  int32_t done = smaller(length, size - position);
  memcpy(gathered, s.window + position, done);
  if (done < length) {
    int32_t n = smaller(length - done, position);
    memcpy(gathered + done, s.window, n);
    done += n;
  }
  while (done < length) {
    // done is a multiple of size from here: the gathered bytes so far repeat
    // in the same phase, so the block can double each time.
    int32_t block = smaller(length - done, done);
    memcpy(gathered + done, gathered, block);
    done += block;
  }
  stream_write(out, gathered, length);

  // Only the last window_size bytes of a long copy stay in the window.
  int32_t from = length > size ? length - size : 0;
  int32_t at = (s.write_pos + from) % size;
  while (from < length) {
    int32_t n = smaller(length - from, size - at);
    memcpy(s.window + at, gathered + from, n);
    from += n;
    at += n;
    if (at == size) at = 0;
  }
  return at;
}

// Reads one token and returns its code: a literal byte below 256, or 256 plus
// a copy's position, the copy's length then in copy_length. Method 3 tokens
// are mapped onto the codes of method 6 this way. A token fits in one refill.
inline uint32_t read_token(WindowState* s, WindowCoding coding) {
  BitReader* in = &s->input;
  bits_refill(in);
  const uint32_t position_bits = static_cast<uint32_t>(s->position_bits);
  uint32_t code;
  if (coding == WindowCoding::kCoded)
    code = bits_take(in, position_bits);
  else if (bits_take(in, kFlagBits) != 0)
    code = bits_take(in, kLiteralBits);
  else
    code = kLiteralCodes + bits_take(in, position_bits);
  if (code >= kLiteralCodes)
    s->copy_length = static_cast<int32_t>(bits_take(in, static_cast<uint32_t>(s->length_bits)));
  return code;
}

DecodeResult decode_tokens(const Console* console, WindowState* state, OutStream* out,
                           int32_t total, WindowCoding coding) {
  // The loop works on a copy of the state, kept in registers, and hands it back.
  WindowState s = *state;
  DecodeMessage failure = DecodeMessage::kNone;
  int32_t remaining = total;
  int32_t mark = total;
  while (remaining != 0) {
    if (remaining < mark) {
      mark -= kProgressStep;
      show_progress(console, total - remaining, total);
    }
    uint32_t code = read_token(&s, coding);
    if (bits_past_end(&s.input)) {
      failure = DecodeMessage::kWindowCut;
      break;
    }
    if (code < kLiteralCodes) {
      uint8_t byte = static_cast<uint8_t>(code);
      stream_put(out, byte);
      window_put(&s, byte);
      --remaining;
      continue;
    }
    if (s.copy_length > remaining) {
      failure = DecodeMessage::kWindowCopyTooLong;
      break;
    }
    int32_t position = static_cast<int32_t>(code - kLiteralCodes);
    if (!copy_short(&s, out, position)) s.write_pos = window_copy(s, out, position);
    remaining -= s.copy_length;
  }
  *state = s;
  return failure == DecodeMessage::kNone ? decode_done() : decode_failed(failure);
}

DecodeResult decode_stream(const Console* console, BitReader* in, OutStream* out,
                           WindowCoding coding) {
  uint32_t count = bits_read(in, kByteCountBits);
  WindowState state;
  DecodeResult setup = window_setup(&state, in, count, coding);
  if (setup.status != kDecodeDone) return setup;
  DecodeResult result = decode_tokens(console, &state, out, static_cast<int32_t>(count), coding);
  *in = state.input;
  window_release(&state);
  return result;
}

}  // namespace

DecodeResult window_setup(WindowState* state, BitReader* input, uint32_t byte_count,
                          WindowCoding coding) {
  uint32_t position_bits = bits_read(input, kWidthFieldBits);
  uint32_t length_bits = bits_read(input, kWidthFieldBits);
  if (bits_past_end(input)) return decode_failed(DecodeMessage::kWindowCut);
  bool coded = coding == WindowCoding::kCoded;
  if (byte_count > kLargestByteCount || position_bits >= kWidthLimit ||
      length_bits >= kWidthLimit ||
      (coded && (position_bits < kCodedLeastWidth || position_bits > kCodedMostWidth)))
    return decode_failed(DecodeMessage::kWindowHeader);
  uint16_t window_size = static_cast<uint16_t>((1u << position_bits) - (coded ? kLiteralCodes : 0));
  uint16_t copy_size = static_cast<uint16_t>(1u << length_bits);
  state->position_bits = static_cast<int32_t>(position_bits);
  state->length_bits = static_cast<int32_t>(length_bits);
  state->window_size = window_size;
  state->copy_size = copy_size;
  state->window = allocate(window_size);
  state->copy_buffer = state->window == nullptr ? nullptr : allocate(copy_size);
  if (state->copy_buffer == nullptr) {
    free(state->window);
    return decode_run_ends(DecodeMessage::kOutOfMemory);
  }
  state->write_pos = 0;
  state->copy_length = 0;
  state->input = *input;
  memset(state->window, 0, window_size);
  return decode_done();
}

void window_release(WindowState* state) {
  free(state->window);
  free(state->copy_buffer);
}

DecodeResult window_decode(const Console* console, BitReader* in, OutStream* out) {
  return decode_stream(console, in, out, WindowCoding::kFlagged);
}

DecodeResult coded_window_decode(const Console* console, BitReader* in, OutStream* out) {
  return decode_stream(console, in, out, WindowCoding::kCoded);
}

DecodeResult window_decode_stream(const Console* console, InStream* in, int64_t, OutStream* out) {
  return decode_bit_stream(console, in, out, window_decode);
}

DecodeResult coded_window_decode_stream(const Console* console, InStream* in, int64_t,
                                        OutStream* out) {
  return decode_bit_stream(console, in, out, coded_window_decode);
}

DecodeResult decode_window(const FileEnv* env, const char* source, const char* destination) {
  return decode_bit_file(env, source, destination, window_decode);
}

DecodeResult decode_coded_window(const FileEnv* env, const char* source, const char* destination) {
  return decode_bit_file(env, source, destination, coded_window_decode);
}
