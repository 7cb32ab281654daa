#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "methods/window/decoder.h"
#include "support/bit_stream_test_util.h"
#include "support/bit_writer.h"

namespace {

using namespace bit_stream_test;

const std::string kEnd = "Error: Premature EOF encountered in window code\n";
const std::string kInvalid = "Error: Invalid window stream header\n";
const std::string kTooLong = "Error: Window copy runs past the end of the data\n";
// The one progress call of a stream of two or more tokens and fewer than 1024 bytes.
const std::string kOneCall = progress_lines({0}, 0);

// Builds a stream of method 3 or 6 token by token.
class WindowStream {
 public:
  WindowStream(int16_t method, uint32_t count, uint32_t position_bits, uint32_t length_bits)
      : method_(method), p_(static_cast<int>(position_bits)), l_(static_cast<int>(length_bits)) {
    bits_.put(count, 32).put(position_bits, 8).put(length_bits, 8);
  }
  WindowStream& literal(uint8_t byte) {
    if (method_ == kMethodWindow)
      bits_.put(1, 1).put(byte, 8);  // flag, byte
    else
      bits_.put(byte, p_);  // a code below 256
    return *this;
  }
  WindowStream& literals(const std::string& bytes) {
    for (char b : bytes) literal(static_cast<uint8_t>(b));
    return *this;
  }
  WindowStream& copy(uint32_t position, uint32_t length) {
    if (method_ == kMethodWindow)
      bits_.put(0, 1).put(position, p_);  // flag, position
    else
      bits_.put(position + 256, p_);  // code
    bits_.put(length, l_);
    return *this;
  }
  WindowStream& raw(uint32_t value, int width) {
    bits_.put(value, width);
    return *this;
  }
  Bytes bytes() const { return bits_.bytes(); }

 private:
  int16_t method_;
  int p_;
  int l_;
  BitWriter bits_;
};

WindowStream m3(uint32_t count, uint32_t p, uint32_t l) {
  return WindowStream(kMethodWindow, count, p, l);
}
WindowStream m6(uint32_t count, uint32_t p, uint32_t l) {
  return WindowStream(kMethodCodedWindow, count, p, l);
}

struct Case {
  const char* name;
  int16_t method;
  Bytes stream;
  Bytes output;
  int16_t status;
  std::string console;
};

BitStreamDecoder core_of(int16_t method) {
  return method == kMethodWindow ? window_decode : coded_window_decode;
}

// In memory and through the file entry: the same bytes, status and console text.
void expect_cases(const std::vector<Case>& cases) {
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Decoded& d : {decode_in_memory(core_of(c.method), c.stream),
                             decode_through_files(c.method, c.stream, dir)}) {
      EXPECT_EQ(d.status, c.status);
      EXPECT_EQ(d.output, c.output);
      EXPECT_EQ(d.console, c.console);
    }
  }
}

TEST(WindowDecoder, TokensAndCopyRule) {
  const int16_t W = kMethodWindow;
  expect_cases({
      {"nothing to produce", W, m3(0, 3, 3).bytes(), {}, 0, ""},
      {"tokens after N are not read", W, m3(0, 3, 3).literals("abc").bytes(), {}, 0, ""},
      {"one literal", W, m3(1, 3, 3).literal('a').bytes(), text("a"), 0, ""},
      {"literals", W, m3(3, 3, 3).literals("abc").bytes(), text("abc"), 0, kOneCall},
      // The copy reads the window as it stood: zeros past write_pos, not its own bytes.
      {"fresh window copy", W, m3(8, 3, 3).literals("abc").copy(0, 5).bytes(),
       text(std::string("abcabc\0\0", 8)), 0, kOneCall},
      {"copy ahead of write_pos", W, m3(4, 3, 2).literal('a').copy(1, 3).bytes(),
       text(std::string("a\0\0\0", 4)), 0, kOneCall},
      // Window "efcd", write_pos 2.
      {"wrapped window", W, m3(8, 2, 2).literals("abcdef").copy(0, 2).bytes(), text("abcdefef"), 0,
       kOneCall},
      // The source index runs from 3 on to 0 and 1.
      {"copy source wraps", W, m3(7, 2, 3).literals("abc").copy(2, 4).bytes(),
       text(std::string("abcc\0ab", 7)), 0, kOneCall},
      // Gathered "bcdabcdabc"; the window keeps its last four bytes at their
      // ring places ("bcda", write_pos 2), so 'z' lands on 'd'.
      {"copy longer than the window", W,
       m3(19, 2, 4).literals("abcd").copy(1, 10).literal('z').copy(0, 4).bytes(),
       text("abcdbcdabcdabczbcza"), 0, kOneCall},
      {"copy of the whole window", W,
       m3(18, 3, 4).literals("abcdefgh").copy(0, 8).copy(3, 2).bytes(), text("abcdefghabcdefghde"),
       0, kOneCall},
      // Sixteen bytes up to the window's end, then from its last sixteen bytes.
      {"sixteen bytes at the window end", W,
       m3(51, 5, 5)
           .literals("abcdefghijklmnop")
           .copy(0, 16)
           .literal('Z')
           .copy(16, 16)
           .copy(0, 2)
           .bytes(),
       text("abcdefghijklmnopabcdefghijklmnopZabcdefghijklmnopZa"), 0, kOneCall},
      {"sixteen bytes wrapping at the last", W,
       m3(48, 5, 5).literals("abcdefghijklmnopABCDEFGHIJKLMNOP").copy(17, 16).bytes(),
       text("abcdefghijklmnopABCDEFGHIJKLMNOPBCDEFGHIJKLMNOPa"), 0, kOneCall},
      {"sixteen bytes stored across the end", W,
       m3(34, 5, 5).literals("abcdefghijklmnopq").copy(0, 16).copy(0, 1).bytes(),
       text("abcdefghijklmnopqabcdefghijklmnopp"), 0, kOneCall},
      {"one-byte window", W, m3(9, 0, 3).literal('x').copy(0, 5).literal('y').copy(0, 2).bytes(),
       text("xxxxxxyyy"), 0, kOneCall},
      {"empty length field", W, m3(2, 3, 0).literal('a').copy(5, 0).literal('b').bytes(),
       text("ab"), 0, kOneCall},
      // Each copy is the single bit 0.
      {"empty fields", W, m3(2, 0, 0).literal('a').copy(0, 0).copy(0, 0).literal('b').bytes(),
       text("ab"), 0, kOneCall},
      // From the last position of 32768 on to the first.
      {"longest fields", W, m3(3, 15, 15).literal('a').copy(0x7FFF, 2).bytes(),
       text(std::string("a\0a", 3)), 0, kOneCall},
      {"copy up to the last byte", W, m3(5, 3, 3).literals("ab").copy(0, 3).bytes(),
       text(std::string("abab\0", 5)), 0, kOneCall},
  });
}

TEST(WindowDecoder, CodedTokens) {
  const int16_t C = kMethodCodedWindow;
  expect_cases({
      {"nothing to produce", C, m6(0, 9, 2).bytes(), {}, 0, ""},
      // Code 255 is a literal, 256 the copy from 0, 511 the copy from 255.
      {"codes at the literal boundary", C,
       m6(5, 9, 2).literal(0xFF).literal('a').copy(0, 2).copy(255, 1).bytes(),
       Bytes{0xFF, 'a', 0xFF, 'a', 0x00}, 0, kOneCall},
      {"zero-length copy", C, m6(2, 9, 3).literal('a').copy(7, 0).literal('b').bytes(), text("ab"),
       0, kOneCall},
  });
  // 2^9 - 256 = 256 bytes of window: the 257th literal overwrites position 0.
  WindowStream wrap = m6(260, 9, 2);
  Bytes all;
  for (int b = 0; b < 256; ++b) {
    wrap.literal(static_cast<uint8_t>(b));
    all.push_back(static_cast<uint8_t>(b));
  }
  wrap.literal('z').copy(0, 1).copy(255, 2);
  Bytes tail = {'z', 'z', 0xFF, 'z'};
  all.insert(all.end(), tail.begin(), tail.end());
  // P = 10: 768 bytes; code 1023 is the last position, and the copy wraps to 0.
  expect_cases({
      {"window of 2^P - 256 wraps", C, wrap.bytes(), all, 0, kOneCall},
      {"last code", C, m6(3, 10, 2).literal('a').copy(767, 2).bytes(), text(std::string("a\0a", 3)),
       0, kOneCall},
  });
}

TEST(WindowDecoder, InputEnds) {
  const int16_t W = kMethodWindow;
  const int16_t C = kMethodCodedWindow;
  // Six header bytes and eight 9-bit literals fill exactly fifteen bytes.
  Bytes at_boundary = m3(10, 3, 3).literals("abcdefgh").bytes();
  ASSERT_EQ(at_boundary.size(), 15u);
  Bytes cut_copy = m3(9, 3, 3).literals("abcd").copy(0, 5).bytes();
  cut_copy.pop_back();  // the end of the length field
  expect_cases({
      {"empty stream", W, {}, {}, 1, kEnd},
      {"inside the count", W, Bytes{0x00, 0x00}, {}, 1, kEnd},
      {"before the widths", W, Bytes{0x00, 0x00, 0x00, 0x01}, {}, 1, kEnd},
      {"before the length width", W, Bytes{0x00, 0x00, 0x00, 0x01, 0x03}, {}, 1, kEnd},
      // The cut test comes before the range test.
      {"cut header out of range", W, Bytes{0x80, 0x00, 0x00, 0x00, 0x20}, {}, 1, kEnd},
      {"no tokens", W, m3(1, 3, 3).bytes(), {}, 1, kEnd},
      // The ninth token reads 1-bits only: a literal FF, refused.
      {"at a token boundary", W, at_boundary, text("abcdefgh"), 1, kOneCall + kEnd},
      {"inside a literal", W, m3(2, 3, 3).literal('a').raw(1, 1).raw(0x4, 3).bytes(), text("a"), 1,
       kOneCall + kEnd},
      {"inside a copy", W, cut_copy, text("abcd"), 1, kOneCall + kEnd},
      // Method 6 past the end: copies from W - 1 of length 2^L - 1, refused.
      {"coded at a token boundary", C, m6(3, 12, 6).literals("ab").bytes(), text("ab"), 1,
       kOneCall + kEnd},
      {"coded inside a length", C, m6(3, 12, 12).literal('a').raw(256, 12).raw(0, 4).bytes(),
       text("a"), 1, kOneCall + kEnd},
  });
}

TEST(WindowDecoder, RefusedHeadersAndCopies) {
  const int16_t W = kMethodWindow;
  const int16_t C = kMethodCodedWindow;
  expect_cases({
      {"position width 32", W, m3(1, 32, 3).literal('a').bytes(), {}, 1, kInvalid},
      {"length width 32", W, m3(1, 3, 32).literal('a').bytes(), {}, 1, kInvalid},
      {"widths 255", W, m3(1, 255, 255).literal('a').bytes(), {}, 1, kInvalid},
      {"count 2^31", W, m3(0x80000000u, 3, 3).literal('a').bytes(), {}, 1, kInvalid},
      {"count 2^32 - 1", W, m3(0xFFFFFFFFu, 3, 3).literal('a').bytes(), {}, 1, kInvalid},
      {"coded position width 7", C, m6(1, 7, 3).raw(0x61, 7).bytes(), {}, 1, kInvalid},
      {"coded position width 0", C, m6(1, 0, 3).bytes(), {}, 1, kInvalid},
      {"coded position width 16", C, m6(1, 16, 3).literal('a').bytes(), {}, 1, kInvalid},
      {"coded length width 32", C, m6(1, 9, 32).literal('a').bytes(), {}, 1, kInvalid},
      // None of a copy that would run past N is written.
      {"copy past the end", W, m3(4, 3, 3).literals("ab").copy(0, 3).bytes(), text("ab"), 1,
       kOneCall + kTooLong},
      {"first token too long", W, m3(1, 3, 3).copy(0, 2).bytes(), {}, 1, kTooLong},
      {"coded copy past the end", C, m6(2, 9, 4).literal('a').copy(0, 15).bytes(), text("a"), 1,
       kOneCall + kTooLong},
  });
}

// Buffer sizes are 16-bit: widths from 16 to 31, and P = 8 in method 6 (a
// window of 0 bytes), ask for 0 bytes, which no allocation grants. The
// decoder says so and returns the status that ends the program's run.
TEST(WindowDecoder, ZeroSizedBuffersEndTheRun) {
  const std::string kOutOfMemory = "Error: Out of memory\n";
  std::vector<Case> cases;
  std::deque<std::string> names;  // grows without moving the names the rows point into
  for (uint32_t width = 16; width < 32; ++width) {
    names.push_back("position width " + std::to_string(width));
    cases.push_back({names.back().c_str(),
                     kMethodWindow,
                     m3(1, width, 3).literal('a').bytes(),
                     {},
                     kDecodeRunEnds,
                     kOutOfMemory});
    names.push_back("length width " + std::to_string(width));
    cases.push_back({names.back().c_str(),
                     kMethodWindow,
                     m3(1, 3, width).literal('a').bytes(),
                     {},
                     kDecodeRunEnds,
                     kOutOfMemory});
    names.push_back("coded length width " + std::to_string(width));
    cases.push_back({names.back().c_str(),
                     kMethodCodedWindow,
                     m6(1, 9, width).literal('a').bytes(),
                     {},
                     kDecodeRunEnds,
                     kOutOfMemory});
  }
  cases.push_back({"coded position width 8",
                   kMethodCodedWindow,
                   m6(1, 8, 3).raw(0x61, 8).bytes(),
                   {},
                   kDecodeRunEnds,
                   kOutOfMemory});
  // Width 15 still allocates: the edge of the rule.
  cases.push_back(
      {"position width 15", kMethodWindow, m3(1, 15, 3).literal('a').bytes(), text("a"), 0, ""});
  cases.push_back(
      {"length width 15", kMethodWindow, m3(1, 3, 15).literal('a').bytes(), text("a"), 0, ""});
  expect_cases(cases);
}

TEST(WindowDecoder, Progress) {
  WindowStream literals3 = m3(3000, 3, 3);
  WindowStream literals6 = m6(3000, 9, 3);
  Bytes plain(3000, 'q');
  for (uint8_t b : plain) {
    literals3.literal(b);
    literals6.literal(b);
  }
  // After the long copy the mark stands far above the bytes still to produce:
  // the calls come on successive tokens, the mark falling 1024 at a time.
  WindowStream lagging = m3(5000, 15, 15).literal('a').copy(1, 3000);
  for (int i = 0; i < 1999; ++i) lagging.literal('b');
  Bytes lagging_out = join({text("a"), Bytes(3000, 0), Bytes(1999, 'b')});
  // Progress is tested before the token is read, so the refused token still has its call.
  WindowStream cut = m3(1026, 3, 3);
  for (int i = 0; i < 1025; ++i) cut.literal('c');
  expect_cases({
      {"literals", kMethodWindow, literals3.bytes(), plain, 0,
       progress_lines({1, 1025, 2049}, 3000)},
      {"coded literals", kMethodCodedWindow, literals6.bytes(), plain, 0,
       progress_lines({1, 1025, 2049}, 3000)},
      {"after a long copy", kMethodWindow, lagging.bytes(), lagging_out, 0,
       progress_lines({1, 3001, 3002, 3073, 4097}, 5000)},
      {"call before a refused token", kMethodWindow, cut.bytes(), Bytes(1025, 'c'), 1,
       progress_lines({1, 1025}, 1026) + kEnd},
  });
}

// A model of the decoder as plainly as it can be written, bit by bit and byte
// by byte, for well-formed streams. It notes where each token ends, which tells
// what a stream cut at any byte must give: the output of the tokens that end
// inside the cut, and success only when they complete the count.
struct ModelResult {
  Bytes output;
  size_t header_end;                                  // in bits
  std::vector<std::pair<size_t, size_t>> token_ends;  // (end in bits, output size after)
};

ModelResult model_decode(int16_t method, const Bytes& stream) {
  size_t at = 0;
  auto bits = [&](uint32_t n) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; ++i, ++at) v = (v << 1) | ((stream.at(at / 8) >> (7 - at % 8)) & 1);
    return v;
  };
  uint32_t count = bits(32), p = bits(8), l = bits(8);
  ModelResult r{{}, at, {}};
  size_t window_size = (size_t{1} << p) - (method == kMethodCodedWindow ? 256 : 0);
  std::vector<uint8_t> window(window_size, 0);
  size_t write_pos = 0;
  auto append = [&](uint8_t b) {
    r.output.push_back(b);
    window[write_pos] = b;
    write_pos = (write_pos + 1) % window_size;
  };
  while (r.output.size() < count) {
    uint32_t code = method == kMethodCodedWindow ? bits(p) : bits(1) == 1 ? bits(8) : 256 + bits(p);
    if (code < 256) {
      append(static_cast<uint8_t>(code));
    } else {
      uint32_t length = bits(l);
      std::vector<uint8_t> gathered;
      for (uint32_t i = 0; i < length; ++i)
        gathered.push_back(window[(code - 256 + i) % window_size]);
      for (uint8_t b : gathered) append(b);
    }
    r.token_ends.push_back({at, r.output.size()});
  }
  return r;
}

// Random well-formed streams of every width, long copies and wraps included,
// decoded whole and cut at every byte.
TEST(WindowDecoder, AgreesWithModelWholeAndCut) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    int16_t method = round % 2 == 0 ? kMethodWindow : kMethodCodedWindow;
    uint32_t p = method == kMethodWindow ? random() % 16 : 9 + random() % 7;
    uint32_t l = random() % 16;
    uint32_t window_size = (1u << p) - (method == kMethodWindow ? 0 : 256);
    // The byte count is known only at the end: build the tokens, then the header.
    std::vector<std::pair<int, uint32_t>> tokens;  // (-1, byte) literal or (position, length)
    uint32_t count = 0;
    int token_count = static_cast<int>(random() % 60);
    for (int t = 0; t < token_count; ++t) {
      if (random() % 2 == 0) {
        tokens.push_back({-1, random() % 256});
        count += 1;
      } else {
        // Mostly short, now and then up to the longest the field holds.
        uint32_t longest = random() % 8 == 0 ? (1u << l) : std::min(1u << l, 64u);
        uint32_t length = random() % longest;
        tokens.push_back({static_cast<int>(random() % window_size), length});
        count += length;
      }
    }
    WindowStream s(method, count, p, l);
    for (auto [position, value] : tokens) {
      if (position < 0)
        s.literal(static_cast<uint8_t>(value));
      else
        s.copy(static_cast<uint32_t>(position), value);
    }
    Bytes stream = s.bytes();
    SCOPED_TRACE("round " + std::to_string(round));
    ModelResult model = model_decode(method, stream);
    Decoded whole = decode_in_memory(core_of(method), stream);
    ASSERT_EQ(whole.status, 0);
    ASSERT_EQ(whole.output, model.output);
    for (size_t cut = 0; cut < stream.size(); ++cut) {
      size_t produced = 0;
      bool complete = cut * 8 >= model.header_end && count == 0;
      for (auto [end, size] : model.token_ends) {
        if (end > cut * 8) break;
        produced = size;
        complete = size == count;
      }
      Bytes prefix(stream.begin(), stream.begin() + static_cast<long>(cut));
      Decoded d = decode_in_memory(core_of(method), prefix);
      ASSERT_EQ(d.status, complete ? 0 : 1) << "cut at " << cut;
      ASSERT_EQ(d.output,
                Bytes(model.output.begin(), model.output.begin() + static_cast<long>(produced)))
          << "cut at " << cut;
    }
  }
}

}  // namespace
