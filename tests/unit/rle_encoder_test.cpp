#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "methods/encoders.h"
#include "methods/method_table.h"
#include "methods/rle/encoder.h"
#include "rle_test_util.h"

namespace {

using namespace rle_test;

constexpr size_t kRunToken = 3;

// The shortest token sequence for `input` with this escape, over every way to
// cut the input into literals and runs.
size_t shortest_tokens(const Bytes& input, uint8_t escape, size_t longest_run) {
  const size_t n = input.size();
  std::vector<size_t> best(n + 1, std::numeric_limits<size_t>::max());
  best[0] = 0;
  for (size_t i = 0; i < n; ++i) {
    size_t literal = input[i] == escape ? 2 : 1;
    best[i + 1] = std::min(best[i + 1], best[i] + literal);
    for (size_t k = 1; k <= longest_run && i + k <= n && input[i + k - 1] == input[i]; ++k)
      best[i + k] = std::min(best[i + k], best[i] + kRunToken);
  }
  return best[n];
}

size_t shortest_method1(const Bytes& input) { return shortest_tokens(input, 0x00, 255); }

// The escape only changes what a literal costs, so every value absent from the
// input is as good as any other absent value: trying the values present and
// one absent value covers all 256.
size_t shortest_method2(const Bytes& input) {
  if (input.empty()) return 0;
  std::set<int> escapes(input.begin(), input.end());
  for (int e = 0; e < 256; ++e)
    if (escapes.count(e) == 0) {
      escapes.insert(e);
      break;
    }
  size_t best = std::numeric_limits<size_t>::max();
  for (int e : escapes)
    best = std::min(best, 1 + shortest_tokens(input, static_cast<uint8_t>(e), 254));
  return best;
}

// Encodes through encode_buffer, decodes with the core and compares.
void expect_round_trip(const Bytes& input, bool check_shortest) {
  for (int16_t method : {kMethodZeroEscapeRle, kMethodEscapeByteRle}) {
    SCOPED_TRACE("method " + std::to_string(method));
    Bytes stream{0xEE};  // the encoder replaces what was there
    ASSERT_TRUE(encode_buffer(method, input, &stream));
    Decoded d = decode_in_memory(method, stream);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.output, input);
    if (check_shortest) {
      EXPECT_EQ(stream.size(),
                method == kMethodZeroEscapeRle ? shortest_method1(input) : shortest_method2(input));
    }
  }
}

// Every input of up to 6 bytes over 00, 01, 90 and FF: the escapes of both
// codes, a value next to one, and the ends of the byte range.
TEST(RleEncoders, ShortestOnEverySmallInput) {
  const uint8_t alphabet[] = {0x00, 0x01, 0x90, 0xFF};
  for (size_t length = 0; length <= 6; ++length) {
    size_t combinations = 1;
    for (size_t i = 0; i < length; ++i) combinations *= 4;
    for (size_t k = 0; k < combinations; ++k) {
      Bytes input;
      for (size_t i = 0, code = k; i < length; ++i, code /= 4) input.push_back(alphabet[code % 4]);
      SCOPED_TRACE("length " + std::to_string(length) + " number " + std::to_string(k));
      expect_round_trip(input, true);
      if (HasFailure()) return;
    }
  }
}

// Stretches whose lengths lie around the longest runs (254 and 255) and their
// multiples, alone and next to each other.
TEST(RleEncoders, ShortestAroundLongestRuns) {
  const size_t lengths[] = {1,   2,   3,   4,   5,   253, 254, 255, 256,
                            257, 258, 259, 508, 509, 510, 511, 512};
  const uint8_t values[] = {0x00, 0x41, 0x90, 0xFF};
  for (size_t length : lengths) {
    for (uint8_t value : values) {
      SCOPED_TRACE("stretch of " + std::to_string(length) + " x " + std::to_string(value));
      expect_round_trip(repeat(value, length), true);
      expect_round_trip(join({repeat(value, length), hex("00"), repeat(0x90, length % 7)}), true);
      expect_round_trip(join({hex("41 41"), repeat(value, length), repeat(0x00, 2)}), true);
    }
  }
}

TEST(RleEncoders, RoundTripsOnGeneratedInputs) {
  std::mt19937 rng(2024);
  auto random_bytes = [&](size_t n) {
    Bytes b(n);
    for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
    return b;
  };
  // Stretches of random length up to 600 from a few values, the escapes among them.
  auto stretches = [&](size_t n) {
    Bytes b;
    const uint8_t values[] = {0x00, 0x90, 0xFF, 0x41};
    while (b.size() < n) b.insert(b.end(), 1 + rng() % 600, values[rng() % 4]);
    return b;
  };
  Bytes text;
  const std::string line = "The quick brown fox     jumps over the lazy dog.\r\n";
  while (text.size() < 20000) text.insert(text.end(), line.begin(), line.end());
  Bytes alternating(10000);
  for (size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 ? 0xFF : 0x00;
  Bytes every_value(256);
  for (size_t i = 0; i < 256; ++i) every_value[i] = static_cast<uint8_t>(i);
  struct Input {
    const char* name;
    Bytes bytes;
    bool check_shortest;
  };
  const Input inputs[] = {
      {"random small", random_bytes(3000), true},
      {"stretches small", stretches(5000), true},
      {"every byte value", every_value, true},
      {"text", text, true},
      {"alternating 00 FF", alternating, true},
      {"random large", random_bytes(200000), false},
      {"stretches large", stretches(300000), false},
      {"zeros", repeat(0x00, 100000), false},
      {"FF", repeat(0xFF, 70000), false},
  };
  for (const Input& in : inputs) {
    SCOPED_TRACE(in.name);
    expect_round_trip(in.bytes, in.check_shortest);
  }
}

TEST(RleEncoders, EscapeChoice) {
  Bytes every_value(256);
  for (size_t i = 0; i < 256; ++i) every_value[i] = static_cast<uint8_t>(i);
  Bytes long_7f;  // every value once, but 7F three times in a row
  for (int i = 0; i < 256; ++i)
    long_7f.insert(long_7f.end(), i == 0x7F ? 3 : 1, static_cast<uint8_t>(i));
  struct Case {
    const char* name;
    Bytes input;
    uint8_t escape;
  };
  const Case cases[] = {
      {"absent 00 is lowest", hex("41 42"), 0x00},
      {"00 present", hex("00"), 0x01},
      {"00 01 02 present", hex("00 01 02"), 0x03},
      // A stretch of 3 costs a run whether or not it is the escape.
      {"stretch of 3 zeros", hex("00 00 00 01"), 0x00},
      {"254 zeros and one more", join({repeat(0x00, 255), hex("01 01 01")}), 0x01},
      {"every value once: tie, lowest", every_value, 0x00},
      {"every value once but 7F", long_7f, 0x7F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_rle_escape(c.input), c.escape);
    Bytes stream;
    encode_escape_byte_rle(c.input, &stream);
    ASSERT_FALSE(stream.empty());
    EXPECT_EQ(stream[0], c.escape);
  }
}

}  // namespace
