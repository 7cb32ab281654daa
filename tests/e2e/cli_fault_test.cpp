// `tovra extract` when the system around it fails: a full disk, a file-size
// limit, closed standard descriptors, ending signals. Whatever happens, a
// user's file is never lost and no temporary or partial member is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "methods/method_table.h"
#include "methods/sixpack/encoder.h"
#include "support/sfx_fixture.h"
#include "support/small_file_system.h"

namespace {

// A method-0 member of `size` zero bytes.
MemberRecord zeros_member(const std::string& name, size_t size) {
  MemberRecord m = stored_member(name, "");
  m.method = kMethodSixpack;
  m.content.assign(size, 0);
  EXPECT_TRUE(compress_sixpack_buffer(m.content, &m.stored));
  return m;
}

// A method-1 member of `runs` runs of 255 bytes, built as tokens (00 FF 41):
// a small stream that decodes to a large file, checked by its decoder only.
MemberRecord runs_member(const std::string& name, size_t runs) {
  MemberRecord m = stored_member(name, "");
  m.method = kMethodZeroEscapeRle;
  for (size_t i = 0; i < runs; ++i) m.stored.insert(m.stored.end(), {0x00, 0xFF, 0x41});
  m.check_content = 0;
  return m;
}

class CliFaults : public SfxTest {
 protected:
  ProgramResult extract(const std::vector<std::string>& args, const ProgramOptions& options = {}) {
    std::vector<std::string> command = {"extract"};
    command.insert(command.end(), args.begin(), args.end());
    return run_program(cli_program(), command, work_.path(), options);
  }
};

// A member that fails after its output was begun leaves the old file as it was.
TEST_F(CliFaults, OverwriteYesThenTheMemberFails) {
  MemberRecord stored_bad = stored_member("a.txt", "new");
  stored_bad.stored_checksum = 1;
  MemberRecord content_bad = zeros_member("a.txt", 5000);
  content_bad.content_checksum = 1;
  MemberRecord cut = zeros_member("a.txt", 50000);
  cut.stored.resize(cut.stored.size() / 2);
  MemberRecord short_data = stored_member("a.txt", "new");
  short_data.stored_size = 999;
  for (const MemberRecord& bad : {stored_bad, content_bad, cut, short_data}) {
    work_.write("a.txt", "old");
    std::string sfx = make_sfx(plain_archive({bad}));
    ProgramResult r = extract({"-o", sfx});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("tovra extract: " + sfx + ": a.txt: ", 0), 0u) << r.err;
    EXPECT_EQ(work_.read("a.txt"), "old");
    EXPECT_EQ(files(), std::set<std::string>{"a.txt"});
  }
}

TEST_F(CliFaults, FileSizeLimitAndFullDisk) {
  std::string sfx = make_sfx(plain_archive({stored_member("small.txt", "s"),
                                            stored_member("big.bin", std::string(200000, 'b')),
                                            stored_member("late.txt", "l")}));
  ProgramOptions limited;
  limited.file_size_limit = 100000;
  ProgramResult r = extract({sfx}, limited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.signal, 0) << "a file-size limit arrives as a failed write";
  EXPECT_EQ(r.out, "extracted small.txt\n");
  EXPECT_EQ(r.err, "tovra extract: big.bin: File too large\n");
  EXPECT_EQ(files(), std::set<std::string>{"small.txt"});

  TempDir mount_point;
  SmallFileSystem fs(mount_point.path());
  if (!fs.mounted()) GTEST_SKIP() << fs.why_not();
  ProgramResult full = extract({"-d", mount_point.path(), sfx});
  std::set<std::string> left = mount_point.entries();
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err,
            "tovra extract: " + mount_point.path() + "/big.bin: No space left on device\n");
  EXPECT_EQ(left, std::set<std::string>{"small.txt"});
}

// Closed standard descriptors: no file of the run lands on them, and no
// answer is read from a file.
TEST_F(CliFaults, ClosedStandardDescriptors) {
  std::string sfx =
      make_sfx(plain_archive({stored_member("a.txt", "new"), stored_member("b.txt", "b")}));
  for (std::vector<int> closed : {std::vector<int>{0}, {0, 1}, {0, 1, 2}}) {
    work_.write("a.txt", "old");
    ProgramOptions options;
    options.closed = closed;
    ProgramResult r = extract({sfx}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(work_.read("a.txt"), "old");
    EXPECT_EQ(work_.read("b.txt"), "b");
    EXPECT_EQ(files(), (std::set<std::string>{"a.txt", "b.txt"}));
    remove(work_.path("b.txt").c_str());
  }
}

// An ending signal mid-member: status 128 + the signal, the temporary gone,
// nothing under the member's name, the user's old file as it was. The body is
// not checked, so that the first member's line comes before the second is
// read (with a checked body the lines wait for its verdict).
TEST_F(CliFaults, EndingSignalsMidMember) {
  ArchiveLayout layout =
      plain_archive({stored_member("first.txt", "f"), runs_member("big.bin", 4 << 20)});
  layout.check_body = 0;
  std::string sfx = make_sfx(layout);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(s);
    work_.write("big.bin", "old");
    ProgramOptions options;
    options.signal = s;
    options.signal_after = "extracted first.txt";
    ProgramResult r = extract({"-o", "-j", "1", sfx}, options);
    EXPECT_EQ(r.status, 128 + s) << r.out << r.err;
    EXPECT_TRUE(work_.read("big.bin") == "old") << "the old file is gone";
    EXPECT_EQ(files(), (std::set<std::string>{"first.txt", "big.bin"}));
    remove(work_.path("first.txt").c_str());
  }
}

}  // namespace
