#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "methods/bit_reader.h"
#include "reference/method_forms.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// read_bit when `width` is kOneBit, read_bits(width) otherwise.
constexpr int16_t kOneBit = 1000;

struct Read {
  int16_t width;
  uint32_t value;
  bool past_end;  // after this read
};

struct Case {
  const char* name;
  Bytes file;
  std::vector<Read> reads;
};

// Shown by its name in test output, not as bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class BitFileReads : public ::testing::TestWithParam<Case> {};

TEST_P(BitFileReads, ValuesAndEnd) {
  const Case& c = GetParam();
  TempDir dir;
  dir.write("bits", c.file);
  BitFile* file = open_bit_file(dir.path("bits").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  for (size_t i = 0; i < c.reads.size(); ++i) {
    const Read& r = c.reads[i];
    SCOPED_TRACE("read " + std::to_string(i));
    uint32_t value =
        r.width == kOneBit ? static_cast<uint32_t>(read_bit(file)) : read_bits(r.width, file);
    EXPECT_EQ(value, r.value);
    EXPECT_EQ(bit_file_past_end(file), r.past_end);
  }
  close_bit_file(file);
}

const Read B0 = {kOneBit, 0, false};
const Read B1 = {kOneBit, 1, false};
const Read kOnePastEnd = {kOneBit, 1, true};

INSTANTIATE_TEST_SUITE_P(
    Table, BitFileReads,
    ::testing::Values(
        Case{"whole_word", {0x12, 0x34, 0x56, 0x78}, {{32, 0x12345678, false}, kOnePastEnd}},
        Case{"byte_most_significant_bit_first",
             {0xA5},
             {B1, B0, B1, B0, B0, B1, B0, B1, kOnePastEnd}},
        // Three bits of A5, then five of A5 and three of 3C, then the last five of 3C.
        Case{"group_across_bytes", {0xA5, 0x3C}, {B1, B0, B1, {8, 0x29, false}, {5, 0x1C, false}}},
        Case{"no_bits_read",
             {0xA5},
             {{0, 0, false}, {-3, 0, false}, {8, 0xA5, false}, {0, 0, false}, {-32768, 0, false}}},
        Case{"empty_file", {}, {kOnePastEnd, {8, 0xFF, true}, {32, 0xFFFFFFFF, true}}},
        Case{"ones_after_the_last_byte", {0x00}, {{12, 0x00F, true}}},
        Case{
            "last_bit_is_still_inside", {0x0F}, {{4, 0x0, false}, {4, 0xF, false}, {3, 0x7, true}}},
        Case{"wider_than_32_keeps_the_last_32",
             {0x01, 0x02, 0x03, 0x04, 0x05},
             {{40, 0x02030405, false}, {1, 1, true}}},
        Case{"wide_read_over_the_end", {0xAA, 0xBB, 0xCC}, {{40, 0xBBCCFFFF, true}}},
        Case{"wide_read_of_many_words",
             Bytes(16, 0x00),
             {{127, 0x00000000, false}, {1, 0, false}, {1, 1, true}}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// What it allocated on the way is freed: the sanitizer build's leak check
// holds that, this test only that no file comes back.
TEST(BitFile, MissingFileGivesNoReader) {
  TempDir dir;
  EXPECT_EQ(open_bit_file(dir.path("missing").c_str(), "rb"), nullptr);
}

TEST(BitFile, StaysOnesFarPastTheEnd) {
  TempDir dir;
  dir.write("bits", Bytes{0x80});
  BitFile* file = open_bit_file(dir.path("bits").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(read_bit(file), 1);
  EXPECT_EQ(read_bits(7, file), 0u);
  EXPECT_FALSE(bit_file_past_end(file));
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(read_bits(i % 33, file), (uint64_t{1} << (i % 33)) - 1);
  EXPECT_TRUE(bit_file_past_end(file));
  close_bit_file(file);
}

// A file larger than the reader's blocks, read in groups of every width: each
// value is compared with the bits taken one by one from the bytes.
TEST(BitFile, GroupsAcrossBlocks) {
  std::mt19937 random(7);
  Bytes data(3 * kFileStreamBuffer + 5);
  for (uint8_t& b : data) b = static_cast<uint8_t>(random());
  TempDir dir;
  dir.write("bits", data);
  BitFile* file = open_bit_file(dir.path("bits").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  const size_t total_bits = data.size() * 8;
  size_t at = 0;
  for (int16_t width = 0; at < total_bits; width = static_cast<int16_t>((width + 1) % 33)) {
    uint32_t expected = 0;
    for (int i = 0; i < width; ++i, ++at) {
      int bit = at < total_bits ? (data[at / 8] >> (7 - at % 8)) & 1 : 1;
      expected = (expected << 1) | static_cast<uint32_t>(bit);
    }
    ASSERT_EQ(read_bits(width, file), expected) << "at bit " << at;
    ASSERT_EQ(bit_file_past_end(file), at > total_bits) << "at bit " << at;
  }
  close_bit_file(file);
}

// The reader on a memory stream, as the decoder cores use it: the same bits.
TEST(BitReader, MemoryInput) {
  const Bytes data = {0xA5, 0x3C};
  MemoryInStream in;
  memory_in_init(&in, data.data(), data.size());
  BitReader reader;
  bit_reader_init(&reader, &in.in);
  EXPECT_EQ(bits_read(&reader, 3), 5u);
  EXPECT_EQ(bits_read(&reader, 13), 0x053Cu);
  EXPECT_FALSE(bits_past_end(&reader));
  EXPECT_EQ(bits_read(&reader, 2), 3u);
  EXPECT_TRUE(bits_past_end(&reader));
}

}  // namespace
