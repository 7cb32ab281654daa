// The CLI's verdict on one member, in process: the reason of a member whose
// stream fails comes from the decoder's result, in the words of the methods'
// table, whatever the decoder would print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "methods/method_table.h"
#include "support/archive_layout.h"
#include "support/bit_writer.h"
#include "tovra/read/member_check.h"

namespace {

struct Case {
  const char* name;
  int16_t method;
  Bytes stream;
  uint32_t check_content;
  std::string reason;  // "" when the member is good
};

MemberCheck check(const Case& c) {
  MemberRecord record;
  record.name = "A.TXT";
  record.method = c.method;
  record.stored = c.stream;
  record.check_content = c.check_content;
  Bytes bytes = build_member(record);
  MemberFields fields = read_member_fields(bytes.data());
  MemoryInStream data;
  memory_in_init(&data, bytes.data() + kMemberHeaderSize, bytes.size() - kMemberHeaderSize);
  return check_member(fields, &data.in, nullptr);
}

Bytes window_header(uint32_t count, uint32_t p, uint32_t l) {
  BitWriter w;
  w.put(count, 32).put(p, 8).put(l, 8);
  return w.bytes();
}

// Shown by its name in test output, not as bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CliMemberCheck : public ::testing::TestWithParam<Case> {};

TEST_P(CliMemberCheck, ReasonFromTheResult) {
  const Case& c = GetParam();
  MemberCheck verdict = check(c);
  EXPECT_EQ(verdict.ok, c.reason.empty());
  EXPECT_EQ(verdict.reason, c.reason);
}

const std::string kDamaged = "damaged stream: ";

const Case kCases[] = {
    {"rle_whole", kMethodZeroEscapeRle, Bytes{'a', 0x00, 0x03, 'b'}, 0, ""},
    {"rle_cut_after_escape", kMethodZeroEscapeRle, Bytes{'a', 0x00}, 0,
     kDamaged + "Premature EOF encountered in RLE code"},
    {"rle_cut_after_count", kMethodZeroEscapeRle, Bytes{'a', 0x00, 0x05}, 0,
     kDamaged + "Premature EOF encountered in RLE packet"},
    {"rle2_cut_after_escape", kMethodEscapeByteRle, Bytes{0x90, 'a', 0x90}, 0,
     kDamaged + "Premature EOF encountered in MoxRLE-2 code"},
    {"rle2_cut_after_count", kMethodEscapeByteRle, Bytes{0x90, 'a', 0x90, 0x05}, 0,
     kDamaged + "Premature EOF encountered in MoxRLE-2 packet"},
    {"window_header_out_of_range", kMethodWindow, window_header(1, 40, 3), 0,
     kDamaged + "Invalid window stream header"},
    {"window_cut", kMethodWindow, window_header(3, 3, 3), 0,
     kDamaged + "Premature EOF encountered in window code"},
    // Said to end the run in the program; here only the member fails.
    {"window_without_memory", kMethodWindow, window_header(1, 20, 3), 1,
     kDamaged + "Out of memory"},
    {"history_cut", kMethodHistory, Bytes{0x00, 0x00, 0x00, 0x02, 0x02}, 0,
     kDamaged + "Premature EOF encountered in history code"},
    {"sixpack_cut", kMethodSixpack, Bytes{0x6B, 0x46}, 1, kDamaged + "UNEXPECTED END OF FILE"},
    // Failures without words.
    {"analyze_cut_in_its_word", kMethodAnalyze, Bytes{0x01, 0x00}, 0,
     kDamaged + "it does not decode"},
    {"analyze_of_method_9", kMethodAnalyze, Bytes{0x09, 0x00, 0x00, 0x00, 'x'}, 0,
     kDamaged + "it does not decode"},
    // With a content checksum, that is the reason.
    {"rle_cut_with_content_check", kMethodZeroEscapeRle, Bytes{'a', 0x00}, 1,
     "the content checksum does not match"},
};

INSTANTIATE_TEST_SUITE_P(Streams, CliMemberCheck, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& c) {
                           return std::string(c.param.name);
                         });

}  // namespace
