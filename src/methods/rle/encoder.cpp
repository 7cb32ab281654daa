#include "methods/rle/encoder.h"

#include <string.h>

#include <algorithm>
#include <array>

namespace {

constexpr size_t kRunTokenSize = 3;  // escape, count, value
constexpr uint64_t kLongestZeroEscapeRun = 255;
constexpr uint64_t kLongestEscapeByteRun = 254;

struct Code {
  uint8_t escape;
  uint64_t longest_run;
  bool counts_skip_escape;  // method 2: lengths from the escape up are written plus one
};

// Calls stretch(value, length) for each stretch of equal bytes of `in`, in
// order; a stretch may run across any number of buffer refills. False when
// the input was empty.
template <class Stretch>
bool for_each_stretch(InStream* in, Stretch&& stretch) {
  if (in->next == in->end && !in->refill(in)) return false;
  uint8_t value = *in->next;
  uint64_t length = 0;
  for (;;) {
    const uint8_t* p = in->next;
    const uint8_t* end = in->end;
    while (p < end) {
      const uint8_t* same = p;
      while (same < end && *same == value) ++same;
      length += static_cast<uint64_t>(same - p);
      if (same == end) {
        p = end;
        break;
      }
      stretch(value, length);
      value = *same;
      length = 0;
      p = same;
    }
    in->next = end;
    if (!in->refill(in)) break;
  }
  stretch(value, length);
  return true;
}

// A stretch of `length` bytes `value`: runs of the longest length, then the
// remainder as literals when that is no longer than one more run.
void put_stretch(const Code& code, uint8_t value, uint64_t length, OutStream* out) {
  const uint64_t literal_size = value == code.escape ? 2 : 1;
  while (length > 0) {
    uint64_t part = std::min(length, code.longest_run);
    if (part * literal_size <= kRunTokenSize) {
      stream_fill(out, value, static_cast<size_t>(part * literal_size));
    } else {
      bool shifted = code.counts_skip_escape && part >= code.escape;
      const uint8_t token[kRunTokenSize] = {code.escape,
                                            static_cast<uint8_t>(part + (shifted ? 1 : 0)), value};
      stream_write(out, token, sizeof token);
    }
    length -= part;
  }
}

}  // namespace

bool zero_escape_rle_encode(EncoderInput* input, OutStream* out) {
  const Code code{0, kLongestZeroEscapeRun, false};
  for_each_stretch(input->in,
                   [&](uint8_t value, uint64_t length) { put_stretch(code, value, length, out); });
  return true;
}

uint8_t choose_rle_escape_stream(InStream* in, bool* empty) {
  // Being the escape costs a stretch one byte exactly when its last part is
  // 1 or 2 bytes long (literals of 2 bytes each instead of 1, or a run of 3);
  // a longer part costs the same whatever the escape.
  std::array<uint64_t, 256> extra{};
  *empty = !for_each_stretch(in, [&](uint8_t value, uint64_t length) {
    uint64_t last_part = length % kLongestEscapeByteRun;
    if (last_part == 1 || last_part == 2) ++extra[value];
  });
  return static_cast<uint8_t>(std::min_element(extra.begin(), extra.end()) - extra.begin());
}

bool escape_byte_rle_encode(EncoderInput* input, OutStream* out) {
  bool empty;
  uint8_t escape = choose_rle_escape_stream(input->in, &empty);
  if (empty) return true;
  if (!input->rewind(input)) return false;
  stream_put(out, escape);
  const Code code{escape, kLongestEscapeByteRun, true};
  for_each_stretch(input->in,
                   [&](uint8_t value, uint64_t length) { put_stretch(code, value, length, out); });
  return true;
}

bool encode_zero_escape_rle(const std::vector<uint8_t>& input, std::vector<uint8_t>* output) {
  return encode_vector(zero_escape_rle_encode, input, output);
}

uint8_t choose_rle_escape(const std::vector<uint8_t>& input) {
  MemoryInStream in;
  memory_in_init(&in, input.data(), input.size());
  bool empty;
  return choose_rle_escape_stream(&in.in, &empty);
}

bool encode_escape_byte_rle(const std::vector<uint8_t>& input, std::vector<uint8_t>* output) {
  return encode_vector(escape_byte_rle_encode, input, output);
}
