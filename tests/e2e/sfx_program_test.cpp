// Properties of the built tovra-sfx itself.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/elf_info.h"
#include "support/run_program.h"

namespace {

TEST(SfxProgram, HoldsNoMagicInItsOwnBytes) {
  const std::vector<unsigned char>& bytes = sfx_bytes();
  ASSERT_GT(bytes.size(), 1000u);
  const std::string magic = "TOVRA";
  auto at = std::search(bytes.begin(), bytes.end(), magic.begin(), magic.end());
  EXPECT_EQ(at, bytes.end()) << "magic at offset " << (at - bytes.begin());
}

TEST(SfxProgram, StaticMuslBuildIsSmall) {
  if (std::string(TOVRA_SFX_MODE) != "musl") GTEST_SKIP() << "built with " << TOVRA_SFX_MODE;
  EXPECT_LT(sfx_bytes().size(), 64u * 1024u);
  // Static: no program interpreter.
  const std::string interp = "ld-linux";
  EXPECT_EQ(std::search(sfx_bytes().begin(), sfx_bytes().end(), interp.begin(), interp.end()),
            sfx_bytes().end());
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

// Whatever toolchain built it: static, and no C++ runtime inside. The
// sanitizer builds make it with the host toolchain and its runtimes.
TEST(SfxProgram, LinksNoCxxRuntime) {
  if (std::string(TOVRA_SFX_MODE) == "host") GTEST_SKIP() << "built with the host toolchain";
  ElfLinkage linkage = read_elf_linkage(sfx_bytes());
  ASSERT_TRUE(linkage.valid);
  EXPECT_FALSE(linkage.has_interpreter);
  EXPECT_TRUE(linkage.needed.empty()) << joined(linkage.needed);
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
