// Properties of the built tovra-sfx itself.
#include <ctype.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/elf_info.h"
#include "support/pe_info.h"
#include "support/run_program.h"

namespace {

TEST(SfxProgram, HoldsNoMagicInItsOwnBytes) {
  const std::vector<unsigned char>& bytes = sfx_bytes();
  ASSERT_GT(bytes.size(), 1000u);
  const std::string magic = "TOVRA";
  auto at = std::search(bytes.begin(), bytes.end(), magic.begin(), magic.end());
  EXPECT_EQ(at, bytes.end()) << "magic at offset " << (at - bytes.begin());
}

// Built with a toolchain of cmake/toolchains/ (not the glibc fallback nor the
// sanitizers' host build): within 64 KiB.
bool built_small() { return !sfx_is_host_program() || std::string(TOVRA_SFX_MODE) == "musl"; }

TEST(SfxProgram, IsSmall) {
  if (!built_small()) GTEST_SKIP() << "built with " << TOVRA_SFX_MODE;
  EXPECT_LE(sfx_bytes().size(), 64u * 1024u);
}

// What the file says it runs on, for each target.
struct TargetMachine {
  const char* target;
  bool pe;
  uint16_t machine;
  int bits;  // ELF only
  bool big_endian;
};

const TargetMachine kTargetMachines[] = {
    {"linux-x86_64", false, EM_X86_64, 64, false}, {"linux-aarch64", false, EM_AARCH64, 64, false},
    {"linux-armhf", false, EM_ARM, 32, false},     {"linux-i386", false, EM_386, 32, false},
    {"linux-s390x", false, EM_S390, 64, true},     {"windows-x86_64", true, 0x8664, 0, false},
};

TEST(SfxProgram, IsForItsTarget) {
  const TargetMachine* expected = nullptr;
  for (const TargetMachine& t : kTargetMachines)
    if (sfx_target() == t.target) expected = &t;
  ASSERT_NE(expected, nullptr) << "no machine known for " << sfx_target();
  if (expected->pe) {
    PeLinkage pe = read_pe_linkage(sfx_bytes());
    ASSERT_TRUE(pe.valid);
    EXPECT_EQ(pe.machine, expected->machine);
    return;
  }
  ElfLinkage elf = read_elf_linkage(sfx_bytes());
  ASSERT_TRUE(elf.valid);
  EXPECT_EQ(elf.machine, expected->machine);
  EXPECT_EQ(elf.bits, expected->bits);
  EXPECT_EQ(elf.big_endian, expected->big_endian);
}

// What a C++ runtime (libstdc++ and libsupc++, or libc++) leaves in a program
// that links it, stripped or not: version tags, type names, its messages.
const std::vector<std::string> kCxxRuntimeMarkers = {
    "GLIBCXX_",         "CXXABI_",
    "libstdc++",        "libc++",
    "St9exception",     "St9type_info",
    "N10__cxxabiv1",    "__gxx_personality",
    "__cxa_throw",      "__cxa_begin_catch",
    "terminate called", "pure virtual method called",
    "basic_string",     "std::",
    "__gnu_cxx",
};

std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
}

std::string joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& t : texts) all += (all.empty() ? "" : ", ") + t;
  return all;
}

bool same_name(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return tolower(static_cast<unsigned char>(x)) == tolower(static_cast<unsigned char>(y));
         });
}

// Whatever toolchain built it: static, and no C++ runtime inside. The
// sanitizer builds make it with the host toolchain and its runtimes. A
// Windows program imports the system's own DLLs only (KERNEL32 always).
TEST(SfxProgram, LinksNoCxxRuntime) {
  if (sfx_is_host_program() && std::string(TOVRA_SFX_MODE) == "host")
    GTEST_SKIP() << "built with the host toolchain";
  PeLinkage pe = read_pe_linkage(sfx_bytes());
  if (pe.valid) {
    auto is = [](const char* dll) {
      return [dll](const std::string& name) { return same_name(name, dll); };
    };
    EXPECT_TRUE(std::any_of(pe.imports.begin(), pe.imports.end(), is("KERNEL32.dll")))
        << joined(pe.imports);
    for (const std::string& dll : pe.imports)
      EXPECT_TRUE(is("KERNEL32.dll")(dll) || is("msvcrt.dll")(dll)) << dll;
  } else {
    ElfLinkage linkage = read_elf_linkage(sfx_bytes());
    ASSERT_TRUE(linkage.valid);
    EXPECT_FALSE(linkage.has_interpreter);
    EXPECT_TRUE(linkage.needed.empty()) << joined(linkage.needed);
  }
  EXPECT_TRUE(markers_in(sfx_bytes(), kCxxRuntimeMarkers).empty())
      << joined(markers_in(sfx_bytes(), kCxxRuntimeMarkers));
}

// The same checks see the runtime of the CLI, a dynamic C++ program.
TEST(SfxProgram, CxxRuntimeChecksSeeTheCli) {
  std::vector<unsigned char> cli = read_file(cli_program());
  ElfLinkage linkage = read_elf_linkage(cli);
  ASSERT_TRUE(linkage.valid);
  EXPECT_TRUE(linkage.has_interpreter);
  EXPECT_TRUE(std::any_of(linkage.needed.begin(), linkage.needed.end(), [](const std::string& n) {
    return n.rfind("libstdc++", 0) == 0 || n.rfind("libc++", 0) == 0;
  })) << joined(linkage.needed);
  EXPECT_FALSE(markers_in(cli, kCxxRuntimeMarkers).empty());
}

TEST(ElfLinkage, RefusesWhatIsNoElfFile) {
  const std::vector<std::vector<unsigned char>> cases = {
      {}, {0x7F, 'E', 'L'}, {'#', '!', '/', 'b', 'i', 'n'}, {0x7F, 'E', 'L', 'F', 9, 1, 1, 0}};
  for (const std::vector<unsigned char>& bytes : cases) {
    EXPECT_FALSE(read_elf_linkage(bytes).valid) << bytes.size() << " bytes";
  }
  // A real header cut after its identification: the program headers lie outside.
  std::vector<unsigned char> cut(sfx_bytes().begin(), sfx_bytes().begin() + EI_NIDENT + 4);
  EXPECT_FALSE(read_elf_linkage(cut).valid);
}

}  // namespace
