// `tovra extract` when the body checksum fails: a member comes out when a
// checksum of its own verifies it (the stored one, or for a compressed member
// the content one), and is skipped otherwise unless --force; and the closing
// line on the files it kept.
#include <gtest/gtest.h>

#include "methods/method_numbers.h"
#include "support/sfx_fixture.h"

namespace {

class CliOwnChecks : public SfxTest {
 protected:
  ProgramResult cli(const std::vector<std::string>& args) {
    return run_program(cli_program(), args, work_.path());
  }
};

std::string text(const std::string& word) {
  std::string t;
  for (int i = 0; i < 40; ++i) t += word + " " + std::to_string(i) + "\n";
  return t;
}

TEST_F(CliOwnChecks, UnderAFailingBodyChecksumEachMembersOwnChecksDecide) {
  MemberRecord stored_checked = stored_member("stored.txt", "S");
  MemberRecord content_only = sixpack_member("content.txt", text("content"));
  content_only.check_stored = 0;  // only the content checksum vouches for it
  MemberRecord stored_only = sixpack_member("streamed.txt", text("streamed"));
  stored_only.check_content = 0;  // only the stored checksum vouches for it
  MemberRecord none = sixpack_member("none.txt", text("none"));
  none.check_stored = 0;
  none.check_content = 0;
  ArchiveLayout layout = plain_archive({stored_checked, content_only, stored_only, none});
  layout.body_checksum = 12345;
  std::string sfx = make_sfx(layout);

  ProgramResult r = cli({"extract", sfx});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "extracted stored.txt\nextracted content.txt\nextracted streamed.txt\n");
  EXPECT_NE(r.err.find("tovra extract: " + sfx +
                       ": none.txt: skipped: it has no checksum of its own and the body "
                       "checksum does not match\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(files(), (std::set<std::string>{"stored.txt", "content.txt", "streamed.txt"}));
  EXPECT_EQ(work_.read("content.txt"), text("content"));

  r = cli({"extract", "-o", "--force", sfx});
  EXPECT_EQ(r.status, 1);  // the body's checksum still failed
  EXPECT_EQ(work_.read("none.txt"), text("none"));
}

TEST_F(CliOwnChecks, OneKeptFileIsCountedInTheSingular) {
  std::string sfx =
      make_sfx(plain_archive({stored_member("a.txt", "new a"), stored_member("b.txt", "new b")}));
  work_.write("a.txt", "old a");
  ProgramResult r = cli({"extract", sfx});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "kept a.txt (it exists)\nextracted b.txt\n");
  EXPECT_EQ(r.err, "tovra extract: 1 existing file kept; -o overwrites existing files\n");
  EXPECT_EQ(work_.read("a.txt"), "old a");
}

}  // namespace
