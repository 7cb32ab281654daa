#include "archive/checksum.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "reference/archive_forms.h"
#include "support/temp_dir.h"

namespace {

// One byte at a time, with the shift worked out from its formula rather than
// taken from a table.
uint32_t reference_sum(uint32_t sum, const uint8_t* data, size_t size, uint16_t* counter) {
  for (size_t i = 0; i < size; ++i) sum = checksum_step(sum, data[i], counter);
  return sum;
}

// A given seed yields the same bytes on every run, so a failure can be repeated.
std::vector<uint8_t> random_bytes(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

uint32_t sum_of(const std::vector<uint8_t>& bytes) {
  uint32_t sum = 0;
  uint16_t counter = 0;
  for (uint8_t b : bytes) sum = checksum_step(sum, b, &counter);
  return sum;
}

struct Vector {
  const char* name;
  std::vector<uint8_t> bytes;
  uint32_t expected;
};

// For abc the shifts are 7, 13 and 19: 0x3080 + 0xC4000 + 0x3180000 = 0x03247080. For the 1st and
// 25th bytes, 1 << 7 twice makes 0x100.
TEST(Checksum, KnownVectors) {
  std::vector<uint8_t> ones_at_24(24, 0);
  ones_at_24[23] = 1;  // the 24th byte is shifted by 1
  std::vector<uint8_t> ones_at_23(23, 0);
  ones_at_23[22] = 1;  // the 23rd byte is shifted by 0
  std::vector<uint8_t> first_and_25th(25, 0);
  first_and_25th[0] = 1;
  first_and_25th[24] = 1;  // both shifted by 7
  const Vector cases[] = {
      {"empty", {}, 0},
      {"abc", {0x61, 0x62, 0x63}, 0x03247080},
      {"single FF", {0xFF}, 0x7F80},
      {"24th byte", ones_at_24, 2},
      {"23rd byte", ones_at_23, 1},
      {"1st and 25th", first_and_25th, 0x100},
      // Each full cycle of 0xFF adds 255 * (2^24 - 1), since the 24 shifts are
      // 0..23 once each; nine cycles make 38,503,708,425, which wraps.
      {"wraps", std::vector<uint8_t>(24 * 9, 0xFF), 0xF6FFF709},
  };
  for (const Vector& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sum_of(c.bytes), c.expected);
    uint16_t counter = 0;
    // The block form must match the single steps, also for the empty vector, whose data() may be
    // null.
    EXPECT_EQ(checksum_bytes(0, c.bytes.data(), c.bytes.size(), &counter), sum_of(c.bytes));
  }
}

TEST(Checksum, CounterStaysBelow24AndBlocksChain) {
  std::vector<uint8_t> data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
  uint16_t counter = 0;
  uint32_t sum = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    sum = checksum_step(sum, data[i], &counter);
    ASSERT_LT(counter, 24);
  }
  uint16_t split_counter = 0;
  // 333 is 13 * 24 + 21, so the second block begins inside a cycle, at counter 21, and comes out
  // right only if the counter is carried over.
  uint32_t split = checksum_bytes(0, data.data(), 333, &split_counter);
  split = checksum_bytes(split, data.data() + 333, data.size() - 333, &split_counter);
  EXPECT_EQ(split, sum);
  EXPECT_EQ(split_counter, counter);
}

TEST(Checksum, BlocksAgreeWithReferenceAtEveryLengthAndStartingCounter) {
  // One byte past the start, so that no load is aligned by accident.
  const std::vector<uint8_t> bytes = random_bytes(201, 1);
  const uint8_t* data = bytes.data() + 1;
  for (size_t size = 0; size <= 200; ++size) {
    for (uint16_t start = 0; start < 24; ++start) {
      // A different sum to start from for each counter, so that a result which ignored the
      // incoming sum would not match.
      const uint32_t initial = 0x9E3779B9u * (start + 1);
      uint16_t expected_counter = start;
      const uint32_t expected = reference_sum(initial, data, size, &expected_counter);
      uint16_t counter = start;
      ASSERT_EQ(checksum_bytes(initial, data, size, &counter), expected)
          << "size " << size << ", counter " << start;
      ASSERT_EQ(counter, expected_counter) << "size " << size << ", counter " << start;
    }
  }
}

TEST(Checksum, TwoCallsEqualOneAtEverySplit) {
  const std::vector<uint8_t> bytes = random_bytes(200, 2);
  for (size_t size = 0; size <= bytes.size(); ++size) {
    for (uint16_t start = 0; start < 24; ++start) {
      uint16_t whole_counter = start;
      const uint32_t whole = checksum_bytes(7, bytes.data(), size, &whole_counter);
      // Splits at 0 and at size are included: an empty block must leave both sum and counter as
      // they were.
      for (size_t split = 0; split <= size; ++split) {
        uint16_t counter = start;
        uint32_t sum = checksum_bytes(7, bytes.data(), split, &counter);
        sum = checksum_bytes(sum, bytes.data() + split, size - split, &counter);
        ASSERT_EQ(sum, whole) << "size " << size << ", counter " << start << ", split " << split;
        ASSERT_EQ(counter, whole_counter) << "size " << size << ", counter " << start;
      }
    }
  }
}

TEST(Checksum, LongBuffersAgreeWithReference) {
  // 0xFF in every byte gives the largest partial sums: a megabyte of them
  // passes 2^32 many times over once shifted. The other lengths sit around
  // whole multiples of 24 * 256 bytes, where column sums kept in 16 bits would
  // have to be widened.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // Counter before the first byte; 23 makes that byte take position 0, as the increment wraps.
    uint16_t start;
  };
  const Case cases[] = {
      {"1 MiB of FF, counter 0", std::vector<uint8_t>(1 << 20, 0xFF), 0},
      {"1 MiB + 7 of FF, counter 11", std::vector<uint8_t>((1 << 20) + 7, 0xFF), 11},
      {"1 MiB + 13 of FF, counter 23", std::vector<uint8_t>((1 << 20) + 13, 0xFF), 23},
      {"24*256 - 1 random", random_bytes(24 * 256 - 1, 3), 23},
      {"24*256 + 1 random", random_bytes(24 * 256 + 1, 4), 23},
      {"48*256 random", random_bytes(48 * 256, 5), 23},
      {"48*256 + 47 random", random_bytes(48 * 256 + 47, 6), 23},
      {"48*257 FF", std::vector<uint8_t>(48 * 257, 0xFF), 23},
      {"48*513 + 24 FF", std::vector<uint8_t>(48 * 513 + 24, 0xFF), 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint16_t expected_counter = c.start;
    const uint32_t expected = reference_sum(0, c.bytes.data(), c.bytes.size(), &expected_counter);
    uint16_t counter = c.start;
    EXPECT_EQ(checksum_bytes(0, c.bytes.data(), c.bytes.size(), &counter), expected);
    // The counter ends at (start + size) % 24: 1 MiB from counter 0 leaves 16.
    EXPECT_EQ(counter, expected_counter);
  }
}

TEST(FileChecksum, FileReadInManyBlocksAgreesWithReference) {
  // Longer than several read blocks, and of a length that no block size
  // divides evenly.
  TempDir dir;
  const std::vector<uint8_t> bytes = random_bytes(100003, 7);
  dir.write("long", bytes);
  uint16_t counter = 0;
  uint32_t sum = 0;
  ASSERT_TRUE(file_checksum(dir.path("long").c_str(), &sum));
  EXPECT_EQ(sum, reference_sum(0, bytes.data(), bytes.size(), &counter));
}

// Only a regular file is read: a missing one, or a directory, is a failure
// and leaves the sum alone.
TEST(FileChecksum, WholeFileAndFilesThatCannotBeRead) {
  TempDir dir;
  dir.write("abc", "abc");
  uint32_t sum = 0;
  EXPECT_TRUE(file_checksum(dir.path("abc").c_str(), &sum));
  EXPECT_EQ(sum, 0x03247080u);
  sum = 7;
  EXPECT_FALSE(file_checksum(dir.path("missing").c_str(), &sum));
  EXPECT_FALSE(file_checksum(dir.path().c_str(), &sum));
  EXPECT_EQ(sum, 7u);
}

}  // namespace
