#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "methods/history/decoder.h"
#include "support/bit_stream_test_util.h"
#include "support/bit_writer.h"

namespace {

using namespace bit_stream_test;

const std::string kEnd = "Error: Premature EOF encountered in history code\n";
const std::string kInvalid = "Error: Invalid history stream header\n";
const std::string kOutOfMemory = "Error: Out of memory\n";
// The one progress call, after the first byte, of a stream of fewer than 1024 bytes.
const std::string kOneCall = progress_lines({1}, 0);

// Builds a stream of method 4 or 5 symbol by symbol.
class HistoryStream {
 public:
  HistoryStream(uint32_t count, uint32_t index_bits) : k_(static_cast<int>(index_bits)) {
    bits_.put(count, 32).put(index_bits, 8);
  }
  HistoryStream& literal(uint8_t byte) {
    bits_.put(1, 1).put(byte, 8);  // flag, byte
    return *this;
  }
  HistoryStream& literals(const std::string& bytes) {
    for (char b : bytes) literal(static_cast<uint8_t>(b));
    return *this;
  }
  HistoryStream& index(uint32_t entry) {
    bits_.put(0, 1).put(entry, k_);  // flag, index
    return *this;
  }
  HistoryStream& raw(uint32_t value, int width) {
    bits_.put(value, width);
    return *this;
  }
  Bytes bytes() const { return bits_.bytes(); }

 private:
  int k_;
  BitWriter bits_;
};

// One stream, decoded by both methods: they differ only in their output bytes.
struct Case {
  const char* name;
  Bytes stream;
  Bytes every_byte;     // method 4
  Bytes literals_only;  // method 5
  int16_t status;
  std::string console;
};

void expect_cases(const std::vector<Case>& cases) {
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int16_t method : {kMethodHistory, kMethodLiteralHistory}) {
      SCOPED_TRACE(method);
      BitStreamDecoder core = method == kMethodHistory ? history_decode : literal_history_decode;
      const Bytes& output = method == kMethodHistory ? c.every_byte : c.literals_only;
      for (const Decoded& d :
           {decode_in_memory(core, c.stream), decode_through_files(method, c.stream, dir)}) {
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(d.output, output);
        EXPECT_EQ(d.console, c.console);
      }
    }
  }
}

TEST(HistoryDecoder, SymbolsAndUpdates) {
  expect_cases({
      {"nothing to produce", HistoryStream(0, 2).literal('a').bytes(), {}, {}, 0, ""},
      {"one literal", HistoryStream(1, 2).literal('a').bytes(), text("a"), text("a"), 0,
       progress_lines({1}, 1)},
      // History 0 1 2 3. Method 4: 2 1 2 3, 2 2 2 3, 2 2 41 3, 2 2 41 2.
      // Method 5: only the literal enters, at entry 0.
      {"every byte or literals only",
       HistoryStream(5, 2).index(2).index(0).literal(0x41).index(1).index(2).bytes(),
       Bytes{2, 2, 0x41, 2, 0x41}, Bytes{2, 0, 0x41, 1, 2}, 0, kOneCall},
      // Two entries: the cursor wraps after the second store.
      {"ring of two", HistoryStream(5, 1).index(1).index(1).literal('x').index(0).index(1).bytes(),
       Bytes{1, 1, 'x', 'x', 'x'}, Bytes{1, 1, 'x', 'x', 1}, 0, kOneCall},
      {"literals wrap the ring", HistoryStream(5, 1).literals("abc").index(0).index(1).bytes(),
       text("abccc"), text("abccb"), 0, kOneCall},
      // One entry, initially 0; an index is the single bit 0.
      {"one entry", HistoryStream(4, 0).index(0).literal('a').index(0).index(0).bytes(),
       Bytes{0, 'a', 'a', 'a'}, Bytes{0, 'a', 'a', 'a'}, 0, kOneCall},
      // Entries above 255 start at their index mod 256.
      {"first content repeats", HistoryStream(2, 9).index(300).index(511).bytes(), Bytes{44, 255},
       Bytes{44, 255}, 0, kOneCall},
      {"widest index", HistoryStream(2, 15).index(0x7FFF).index(0x100).bytes(), Bytes{0xFF, 0},
       Bytes{0xFF, 0}, 0, kOneCall},
      {"bits after the last symbol", join({HistoryStream(1, 3).literal('a').bytes(), {0xFF}}),
       text("a"), text("a"), 0, progress_lines({1}, 1)},
  });
}

TEST(HistoryDecoder, InputEnds) {
  // Five header bytes and eight 9-bit literals fill exactly fourteen bytes.
  Bytes at_boundary = HistoryStream(10, 4).literals("abcdefgh").bytes();
  ASSERT_EQ(at_boundary.size(), 14u);
  Bytes cut_index = HistoryStream(3, 15).literal('a').index(0x0101).bytes();
  cut_index.pop_back();
  expect_cases({
      {"empty stream", {}, {}, {}, 1, kEnd},
      {"inside the count", Bytes{0x00, 0x00, 0x01}, {}, {}, 1, kEnd},
      {"before the width", Bytes{0x00, 0x00, 0x00, 0x01}, {}, {}, 1, kEnd},
      // The cut test comes before the range test.
      {"cut header out of range", Bytes{0x80, 0x00, 0x00, 0x00}, {}, {}, 1, kEnd},
      {"no symbols", HistoryStream(1, 2).bytes(), {}, {}, 1, kEnd},
      // The ninth symbol reads 1-bits only: a literal FF, refused.
      {"at a symbol boundary", at_boundary, text("abcdefgh"), text("abcdefgh"), 1, kOneCall + kEnd},
      {"inside a literal", HistoryStream(2, 4).literal('a').raw(1, 1).raw(0, 2).bytes(), text("a"),
       text("a"), 1, kOneCall + kEnd},
      {"inside an index", cut_index, text("a"), text("a"), 1, kOneCall + kEnd},
  });
}

TEST(HistoryDecoder, RefusedHeaders) {
  expect_cases({
      {"width 32", HistoryStream(1, 32).literal('a').bytes(), {}, {}, 1, kInvalid},
      {"width 255", HistoryStream(1, 255).literal('a').bytes(), {}, {}, 1, kInvalid},
      {"count 2^31", HistoryStream(0x80000000u, 2).literal('a').bytes(), {}, {}, 1, kInvalid},
      {"count 2^32 - 1", HistoryStream(0xFFFFFFFFu, 2).literal('a').bytes(), {}, {}, 1, kInvalid},
      // 16-bit sizes: 2^16 and up give 0 bytes.
      {"width 16", HistoryStream(1, 16).literal('a').bytes(), {}, {}, 1, kOutOfMemory},
      {"width 31", HistoryStream(0, 31).bytes(), {}, {}, 1, kOutOfMemory},
  });
}

TEST(HistoryDecoder, Progress) {
  HistoryStream long_stream(2100, 8);
  Bytes output(2100, 'q');
  for (size_t i = 0; i < output.size(); ++i) long_stream.literal('q');
  // Progress follows the byte written: the refused symbol has no call.
  HistoryStream cut(1100, 8);
  for (int i = 0; i < 1025; ++i) cut.index(7);
  expect_cases({
      {"every 1024 bytes", long_stream.bytes(), output, output, 0,
       progress_lines({1, 1025, 2049}, 2100)},
      {"no call for a refused symbol", cut.bytes(), Bytes(1025, 7), Bytes(1025, 7), 1,
       progress_lines({1, 1025}, 1100) + kEnd},
  });
}

// Both methods as plainly as they can be written, on well-formed streams.
Bytes model_decode(bool every_byte, const Bytes& stream, std::vector<size_t>* symbol_ends) {
  size_t at = 0;
  auto bits = [&](uint32_t n) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; ++i, ++at) v = (v << 1) | ((stream.at(at / 8) >> (7 - at % 8)) & 1);
    return v;
  };
  uint32_t count = bits(32), k = bits(8);
  std::vector<uint8_t> table(size_t{1} << k);
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i % 256);
  size_t cursor = 0;
  Bytes output;
  symbol_ends->assign(1, at);  // the header's end first
  for (uint32_t n = 0; n < count; ++n) {
    bool literal = bits(1) == 1;
    uint8_t b = literal ? static_cast<uint8_t>(bits(8)) : table[bits(k)];
    if (literal || every_byte) {
      table[cursor] = b;
      cursor = (cursor + 1) % table.size();
    }
    output.push_back(b);
    symbol_ends->push_back(at);
  }
  return output;
}

// Random well-formed streams of every width, decoded whole and cut at every byte:
// a cut stream gives the symbols that end inside it and fails unless all are there.
TEST(HistoryDecoder, AgreesWithModelWholeAndCut) {
  std::mt19937 random(5);
  for (int round = 0; round < 100; ++round) {
    uint32_t k = random() % 16;
    uint32_t count = random() % 200;
    HistoryStream s(count, k);
    for (uint32_t n = 0; n < count; ++n) {
      if (random() % 2 == 0)
        s.literal(static_cast<uint8_t>(random()));
      else
        s.index(random() % (1u << k));
    }
    Bytes stream = s.bytes();
    SCOPED_TRACE("round " + std::to_string(round));
    for (bool every_byte : {true, false}) {
      BitStreamDecoder core = every_byte ? history_decode : literal_history_decode;
      std::vector<size_t> ends;
      Bytes expected = model_decode(every_byte, stream, &ends);
      Decoded whole = decode_in_memory(core, stream);
      ASSERT_EQ(whole.status, 0);
      ASSERT_EQ(whole.output, expected);
      for (size_t cut = 0; cut < stream.size(); ++cut) {
        size_t symbols = 0;
        while (symbols + 1 < ends.size() && ends[symbols + 1] <= cut * 8) ++symbols;
        bool complete = ends[0] <= cut * 8 && symbols == count;
        Bytes prefix(stream.begin(), stream.begin() + static_cast<long>(cut));
        Decoded d = decode_in_memory(core, prefix);
        ASSERT_EQ(d.status, complete ? 0 : 1) << "cut at " << cut;
        ASSERT_EQ(d.output, Bytes(expected.begin(), expected.begin() + static_cast<long>(symbols)))
            << "cut at " << cut;
      }
    }
  }
}

}  // namespace
