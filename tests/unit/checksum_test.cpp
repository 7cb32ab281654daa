#include "archive/checksum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/console_capture.h"
#include "support/temp_dir.h"

namespace {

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
      // 0xFF << 23 nine times passes 2^32 and wraps.
      {"wraps", std::vector<uint8_t>(24 * 9, 0xFF), 0},
  };
  for (const Vector& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "wraps") {
      // Computed independently with 64-bit arithmetic, then reduced.
      static const int kShift[24] = {1, 7,  13, 19, 2, 8,  14, 20, 3, 9,  15, 21,
                                     4, 10, 16, 22, 5, 11, 17, 23, 6, 12, 18, 0};
      uint64_t wide = 0;
      for (size_t i = 0; i < c.bytes.size(); ++i)
        wide += uint64_t{c.bytes[i]} << kShift[(i + 1) % 24];
      EXPECT_GT(wide, 0xFFFFFFFFull);
      EXPECT_EQ(sum_of(c.bytes), static_cast<uint32_t>(wide));
    } else {
      EXPECT_EQ(sum_of(c.bytes), c.expected);
    }
    uint16_t counter = 0;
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
  uint32_t split = checksum_bytes(0, data.data(), 333, &split_counter);
  split = checksum_bytes(split, data.data() + 333, data.size() - 333, &split_counter);
  EXPECT_EQ(split, sum);
  EXPECT_EQ(split_counter, counter);
}

TEST(FileChecksum, WholeFileAndMissingFile) {
  TempDir dir;
  dir.write("abc", "abc");
  ConsoleCapture console;
  EXPECT_EQ(file_checksum(dir.path("abc").c_str()), 0x03247080u);
  EXPECT_EQ(console.out(), "");
  EXPECT_EQ(file_checksum(dir.path("missing").c_str()), 0u);
  EXPECT_EQ(console.out(),
            "Fatal Error: File cannot be opened while calculating the CRC\n"
            "The current archive will be corrupt, and so, please set the option\n"
            "to ignore the CRC when extracting files from this archive\n");
  EXPECT_EQ(console.flushes(), 0);
}

}  // namespace
