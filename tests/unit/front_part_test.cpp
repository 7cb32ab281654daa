// What the CLI says stands in front of an archive, from the program's headers.
#include "tovra/shared/front_part.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a 64-byte ELF header with only the magic, the class, the byte order and the machine set.
// The machine is stored in the order that byte 5 announces: 22 in a big-endian header puts 0 at
// offset 18 and 22 at offset 19.
std::string elf(int bits, bool big, uint16_t machine) {
  std::string head(64, '\0');
  // The literal is in two pieces because a hex escape takes every hex digit after it, and the E
  // would be read as one.
  head.replace(0, 4,
               "\x7f"
               "ELF");
  head[4] = static_cast<char>(bits == 64 ? 2 : 1);
  head[5] = static_cast<char>(big ? 2 : 1);
  head[big ? 19 : 18] = static_cast<char>(machine & 0xFF);
  head[big ? 18 : 19] = static_cast<char>(machine >> 8);
  return head;
}

// Builds a 256-byte MZ file whose little-endian field at 0x3C gives the offset of the PE header.
std::string pe(uint16_t machine, int32_t header = 0x80) {
  std::string file(0x100, '\0');
  file[0] = 'M', file[1] = 'Z';
  for (int i = 0; i < 4; ++i) file[0x3C + i] = static_cast<char>(header >> (8 * i));
  // A header that does not fit is left out while the field still points to it, as with 0x7FFFFFF0.
  // The explicit length 4 keeps the two zero bytes of the signature.
  if (header >= 0 && header + 6 <= 0x100)
    file.replace(static_cast<size_t>(header), 6,
                 std::string("PE\0\0", 4) + static_cast<char>(machine & 0xFF) +
                     static_cast<char>(machine >> 8));
  return file;
}

struct Case {
  const char* name;
  std::string bytes;
  // May be less than the bytes given: with 0x84, the PE signature at 0x80 fits but the machine
  // after it does not, so the file counts as plain DOS.
  int64_t front_size;  // where the archive begins
  std::string described;
  // Empty when the description names no target, even for a known machine such as i386 in a PE
  // file.
  std::string target;
};

class FrontPartTest : public ::testing::TestWithParam<Case> {};

TEST_P(FrontPartTest, Describes) {
  const Case& c = GetParam();
  ByteSource source =
      memory_byte_source(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
  FrontPart front = identify_front_part(&source, c.front_size);
  EXPECT_EQ(describe_front_part(front), c.described);
  EXPECT_EQ(front.target, c.target);
}

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Programs, FrontPartTest,
    ::testing::Values(
        Case{"x86_64", elf(64, false, 62), 64, "an ELF program for 64-bit x86-64 (linux-x86_64)",
             "linux-x86_64"},
        Case{"x32", elf(32, false, 62), 64, "an ELF program for 32-bit x86-64", ""},
        Case{"aarch64", elf(64, false, 183), 64,
             "an ELF program for 64-bit AArch64 (linux-aarch64)", "linux-aarch64"},
        Case{"armhf", elf(32, false, 40), 64, "an ELF program for 32-bit ARM (linux-armhf)",
             "linux-armhf"},
        Case{"i386", elf(32, false, 3), 64, "an ELF program for 32-bit i386 (linux-i386)",
             "linux-i386"},
        Case{"s390x", elf(64, true, 22), 64,
             "an ELF program for 64-bit big-endian S/390 (linux-s390x)", "linux-s390x"},
        Case{"unknown_machine", elf(64, false, 9999), 64, "an ELF program for 64-bit machine 9999",
             ""},
        Case{"elf_cut", elf(64, false, 62).substr(0, 10), 10, "an ELF program", ""},
        Case{"elf_past_front", elf(64, false, 62), 12, "an ELF program", ""},
        Case{"pe_x86_64", pe(0x8664), 0x100, "a PE (Windows) program for x86-64 (windows-x86_64)",
             "windows-x86_64"},
        Case{"pe_i386", pe(0x14C), 0x100, "a PE (Windows) program for i386", ""},
        Case{"pe_unknown", pe(0x1234), 0x100, "a PE (Windows) program for machine 4660", ""},
        Case{"pe_header_past_front", pe(0x8664), 0x84, "a DOS (MZ) program", ""},
        Case{"pe_header_outside", pe(0x8664, 0x7FFFFFF0), 0x100, "a DOS (MZ) program", ""},
        Case{"mz", std::string("MZ") + std::string(100, '\0'), 102, "a DOS (MZ) program", ""},
        Case{"mz_short", "MZ", 2, "a DOS (MZ) program", ""},
        Case{"text", "#!/bin/sh\n", 10, "unknown data", ""},
        Case{"empty", "", 0, "unknown data", ""}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
