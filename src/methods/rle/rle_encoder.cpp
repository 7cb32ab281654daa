#include "methods/rle/rle_encoder.h"

#include <algorithm>
#include <array>

namespace {

constexpr size_t kRunTokenSize = 3;  // escape, count, value
constexpr size_t kLongestZeroEscapeRun = 255;
constexpr size_t kLongestEscapeByteRun = 254;

struct Code {
  uint8_t escape;
  size_t longest_run;
  bool counts_skip_escape;  // method 2: lengths from the escape up are written plus one
};

// Length of the stretch of equal bytes that starts at `at`.
size_t stretch_at(const std::vector<uint8_t>& input, size_t at) {
  size_t end = at + 1;
  while (end < input.size() && input[end] == input[at]) ++end;
  return end - at;
}

// A stretch of `length` bytes `value`: runs of the longest length, then the
// remainder as literals when that is no longer than one more run.
void put_stretch(const Code& code, uint8_t value, size_t length, std::vector<uint8_t>* out) {
  const size_t literal_size = value == code.escape ? 2 : 1;
  while (length > 0) {
    size_t part = std::min(length, code.longest_run);
    if (part * literal_size <= kRunTokenSize) {
      for (size_t i = 0; i < part; ++i) {
        out->push_back(value);
        if (value == code.escape) out->push_back(value);
      }
    } else {
      bool shifted = code.counts_skip_escape && part >= code.escape;
      out->push_back(code.escape);
      out->push_back(static_cast<uint8_t>(part + (shifted ? 1 : 0)));
      out->push_back(value);
    }
    length -= part;
  }
}

void put_tokens(const Code& code, const std::vector<uint8_t>& input, std::vector<uint8_t>* out) {
  for (size_t at = 0; at < input.size();) {
    size_t length = stretch_at(input, at);
    put_stretch(code, input[at], length, out);
    at += length;
  }
}

}  // namespace

bool encode_zero_escape_rle(const std::vector<uint8_t>& input, std::vector<uint8_t>* output) {
  output->clear();
  put_tokens({0, kLongestZeroEscapeRun, false}, input, output);
  return true;
}

uint8_t choose_rle_escape(const std::vector<uint8_t>& input) {
  // Being the escape costs a stretch one byte exactly when its last part is
  // 1 or 2 bytes long (literals of 2 bytes each instead of 1, or a run of 3);
  // a longer part costs the same whatever the escape.
  std::array<size_t, 256> extra{};
  for (size_t at = 0; at < input.size();) {
    size_t length = stretch_at(input, at);
    size_t last_part = length % kLongestEscapeByteRun;
    if (last_part == 1 || last_part == 2) ++extra[input[at]];
    at += length;
  }
  return static_cast<uint8_t>(std::min_element(extra.begin(), extra.end()) - extra.begin());
}

bool encode_escape_byte_rle(const std::vector<uint8_t>& input, std::vector<uint8_t>* output) {
  output->clear();
  if (input.empty()) return true;
  uint8_t escape = choose_rle_escape(input);
  output->push_back(escape);
  put_tokens({escape, kLongestEscapeByteRun, true}, input, output);
  return true;
}
