// Properties of the built tovra-sfx itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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

}  // namespace
