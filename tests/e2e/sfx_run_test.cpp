// The course of a whole run of tovra-sfx: the question, finding and testing
// the archive, the comment, the body and its checksum.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "support/child_process.h"
#include "support/hidden_proc.h"
#include "support/sfx_fixture.h"
#include "support/syscall_filter.h"
#include "support/unprivileged.h"

namespace {

using SfxRun = SfxTest;

// The full output is compared, which fixes the order: banner, answer, comment, then two lines per
// member in archive order. b.dat has no content and must still be created as an empty file.
TEST_F(SfxRun, ExtractsStoredMembersInOrder) {
  std::string sfx =
      make_sfx(plain_archive({stored_member("a.txt", "alpha\n"), stored_member("b.dat", ""),
                              stored_member("c.bin", "xyz")},
                             "Hello, comment\n"));
  ProgramResult r = run(sfx);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + kExtractYes + "Hello, comment\n" + both_lines("a.txt") +
                       both_lines("b.dat") + both_lines("c.bin"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), (std::set<std::string>{"a.txt", "b.dat", "c.bin"}));
  EXPECT_EQ(work_.read("a.txt"), "alpha\n");
  EXPECT_EQ(work_.read("b.dat"), "");
}

// The empty string stands for input that ends before any key, which counts as a refusal too.
// Declining gives status 1, not 0.
TEST_F(SfxRun, AnyKeyButYesDeclinesAndCreatesNothing) {
  std::string sfx = make_sfx(plain_archive({stored_member("a.txt", "x")}));
  for (const std::string keys : {"", "\n", "n", "N", "x", "\x1b"}) {
    SCOPED_TRACE("keys: " + keys);
    ProgramResult r = run(sfx, keys);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner + kExtractNo);
    EXPECT_TRUE(files().empty());
  }
  // Upper case is accepted as well. This run comes last because it creates a.txt, which would
  // break the empty-directory checks in the loop.
  ProgramResult upper = run(sfx, "Y");
  EXPECT_EQ(upper.status, 0);
  EXPECT_EQ(files(), std::set<std::string>{"a.txt"});
}

struct HeaderCase {
  const char* name;
  int32_t version;
  // Goes into magic[5], right after the five letters, where a good header has 0.
  uint8_t sixth_byte;
  std::string expected_errors;
};

// Shown by its name in test output, not as bytes.
void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.name; }

class SfxHeader : public SfxTest, public ::testing::WithParamInterface<HeaderCase> {};

// Each row spoils one field of an otherwise good archive, so the errors can come from that field
// alone.
TEST_P(SfxHeader, RejectsBadHeaders) {
  ArchiveLayout layout = plain_archive({stored_member("a.txt", "x")});
  layout.version = GetParam().version;
  layout.magic[5] = GetParam().sixth_byte;
  ProgramResult r = run(make_sfx(layout));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + kExtractYes + GetParam().expected_errors);
  EXPECT_TRUE(files().empty());
}

// Follows the specific header error, so a bad header prints two error lines.
const std::string kNotValid = error_line("This SFX does not have a valid file!!");
// 0x00010003 has 3 in its low 16 bits, so a comparison of only that half would accept it. The row
// requires the whole 32-bit version to be compared.
INSTANTIATE_TEST_SUITE_P(
    Rows, SfxHeader,
    ::testing::Values(
        HeaderCase{"SixthByteNotNul", 3, 'X',
                   error_line("File is not a TOVRA archive") + kNotValid},
        HeaderCase{"VersionTwo", 2, 0,
                   error_line("Wrong version archive. Cannot access its contents") + kNotValid},
        HeaderCase{"VersionHighBitsSet", 0x00010003, 0,
                   error_line("Wrong version archive. Cannot access its contents") + kNotValid}),
    [](const ::testing::TestParamInfo<HeaderCase>& row) { return std::string(row.param.name); });

// The file is the bare program. This message differs from the header errors and appears only if
// the scan finds no magic, so the program's own bytes must not contain the letters.
TEST_F(SfxRun, ProgramWithoutArchiveIsNotAnSfx) {
  ProgramResult r = run(make_sfx(Bytes{}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + kExtractYes + error_line("This is NOT a SFX archive"));
  EXPECT_TRUE(files().empty());
}

// The first 20 bytes still hold the magic, so the scan succeeds and it is the header read that
// comes up short. Hence the header error and not "This is NOT a SFX archive".
TEST_F(SfxRun, HeaderCutShortIsNotAnArchive) {
  Bytes archive = build_archive(plain_archive({}));
  archive.resize(20);
  ProgramResult r = run(make_sfx(archive));
  EXPECT_EQ(r.out, kBanner + kExtractYes + error_line("File is not a TOVRA archive") + kNotValid);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(files().empty());
}

// The X stands where the header needs a NUL, so the first match is rejected although a complete
// archive starts right behind it.
TEST_F(SfxRun, FirstMagicDecidesEvenWhenItIsNoHeader) {
  // Five letters ahead of a good archive: the scan never resumes after them.
  Bytes archive = to_bytes("TOVRAX");
  Bytes good = build_archive(plain_archive({stored_member("a.txt", "x")}));
  archive.insert(archive.end(), good.begin(), good.end());
  ProgramResult r = run(make_sfx(archive));
  EXPECT_EQ(r.out, kBanner + kExtractYes + error_line("File is not a TOVRA archive") + kNotValid);
  EXPECT_EQ(r.status, 1);
}

TEST_F(SfxRun, FindsMagicAcrossReadBlocks) {
  // Reads start at the scan start in blocks of 16 KiB; put the letters across
  // a block boundary that lies behind the program.
  size_t boundary = 18300;
  while (boundary < sfx_bytes().size() + 8) boundary += 16384;
  // The number of letters that fall before the boundary: 1 splits the magic as T and OVRA, 4 as
  // TOVR and A.
  for (size_t before : {1, 2, 4}) {
    SCOPED_TRACE(before);
    // Zero bytes pad the file so that the magic starts at boundary - before. The loop above keeps
    // boundary at least 8 past the program's size, so this unsigned subtraction cannot wrap.
    Bytes archive(boundary - before - sfx_bytes().size(), 0);
    Bytes good = build_archive(plain_archive({stored_member("a.txt", "x")}));
    archive.insert(archive.end(), good.begin(), good.end());
    ProgramResult r = run(make_sfx(archive));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(work_.read("a.txt"), "x");
    // A file left here would make the next run ask about overwriting it, which changes the
    // expected output.
    std::remove(work_.path("a.txt").c_str());
  }
}

TEST_F(SfxRun, CommentLengthsAndCheckBody) {
  struct Case {
    const char* name;
    int32_t comment_length;
    std::string comment;
    std::string printed;
  };
  // A negative length counts as no comment. The last row shows that the text is written by length
  // and not as a format or a C string: the percent sign and the NUL come out unchanged. Its
  // explicit 7 also keeps std::string from stopping at the NUL.
  const Case cases[] = {
      {"zero", 0, "", ""},
      {"negative", -5, "", ""},
      {"with percent and NUL", 7, std::string("5% \0ok\n", 7), std::string("5% \0ok\n", 7)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveLayout layout = plain_archive({stored_member("a.txt", "x")});
    layout.comment = c.comment;
    // Set separately from the text, so the header can carry a length that no real text has, such
    // as -5.
    layout.comment_length = c.comment_length;
    ProgramResult r = run(make_sfx(layout));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner + kExtractYes + c.printed + both_lines("a.txt"));
    std::remove(work_.path("a.txt").c_str());
  }
}

TEST_F(SfxRun, BodyChecksum) {
  ArchiveLayout layout = plain_archive({stored_member("a.txt", "x")});
  // A mismatch is found before any member is handled, so no member lines are printed and nothing
  // is created.
  layout.body_checksum = 12345;
  ProgramResult r = run(make_sfx(layout));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + kExtractYes + error_line("CRC check failed the extracted archive"));
  EXPECT_TRUE(files().empty());

  layout.check_body = 0;  // the wrong value is then never looked at
  r = run(make_sfx(layout));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(files(), std::set<std::string>{"a.txt"});

  // Cleared so that the final check for an empty directory speaks about the third run only.
  std::remove(work_.path("a.txt").c_str());
  // The low 16 bits are all zero, so a test of just the low byte or half would skip the checksum
  // and extract a.txt.
  layout.check_body = 0x10000;  // any set bit asks for the test
  r = run(make_sfx(layout));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(files().empty());
}

// The comment is printed before the body is decoded, so it still appears. An unknown solid method
// then ends the run with status 1 and no error line.
TEST_F(SfxRun, SolidBodyWithoutDecoderFailsQuietly) {
  ArchiveLayout layout = plain_archive({stored_member("a.txt", "x")}, "note\n");
  layout.flags = 0xFFFFFFFF;  // only bit 0 is read
  layout.solid_method = 9;
  ProgramResult r = run(make_sfx(layout));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + kExtractYes + "note\n");
  EXPECT_TRUE(files().empty());
}

TEST_F(SfxRun, FlagsWithoutBitZeroAreNotSolid) {
  ArchiveLayout layout = plain_archive({stored_member("a.txt", "x")});
  // Every bit but bit 0 is set. Method 9 would fail the run as in the test above, so success shows
  // that the solid method is not consulted.
  layout.flags = 0xFFFFFFFE;
  layout.solid_method = 9;
  ProgramResult r = run(make_sfx(layout));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(work_.read("a.txt"), "x");
}

// The archive itself is valid, and its header and body pass. The run fails only because there was
// no member to extract.
TEST_F(SfxRun, EmptyLibraryMatchesNothing) {
  ProgramResult r = run(make_sfx(plain_archive({})));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + kExtractYes + error_line("No matching files found"));
  EXPECT_TRUE(files().empty());
}

// The names that the run would use for its own temporaries are taken by the user, so it has to
// pick free ones without asking, overwriting or deleting.
TEST_F(SfxRun, UserFilesWithTemporaryNamesSurvive) {
  work_.write("0.tmp", "mine 0");
  work_.write("1.tmp", "mine 1");
  work_.write("3.tmp", "mine 3");
  std::string sfx = make_sfx(plain_archive({stored_member("a.txt", "x")}));
  ProgramResult r = run(sfx);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + kExtractYes + both_lines("a.txt"));
  EXPECT_EQ(files(), (std::set<std::string>{"0.tmp", "1.tmp", "3.tmp", "a.txt"}));
  EXPECT_EQ(work_.read("0.tmp"), "mine 0");
  EXPECT_EQ(work_.read("1.tmp"), "mine 1");
  EXPECT_EQ(work_.read("3.tmp"), "mine 3");
  // A failing run leaves them as well.
  ArchiveLayout bad = plain_archive({stored_member("b.txt", "x")});
  // Fails after the body temp has been written, so the cleanup of an aborted run is exercised too.
  // b.txt must not appear.
  bad.body_checksum = 1;
  r = run(make_sfx(bad));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(files(), (std::set<std::string>{"0.tmp", "1.tmp", "3.tmp", "a.txt"}));
  EXPECT_EQ(work_.read("1.tmp"), "mine 1");
}

TEST_F(SfxRun, BodyTempThatCannotBeCreated) {
  // Nothing can be created in /proc, not even by root.
  std::string sfx = make_sfx(plain_archive({stored_member("a.txt", "x")}));
  // Calls run_program directly because the fixture's run works in the work directory, and here the
  // current directory itself must refuse new files.
  ProgramResult r = run_program(sfx, {}, "/proc", "y");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + kExtractYes + error_line("Can't open 1.tmp for write"));
}

// A umask that leaves the files the run creates unwritable or unreadable to
// their owner: the body temp then cannot be opened for writing after it is
// created, or not read back for its checksum, or as the library, exactly as
// when each is opened by its name. Run as an ordinary user: root may read and
// write any file.
TEST_F(SfxRun, UmaskThatRefusesTheRunItsOwnFiles) {
  struct Case {
    const char* name;
    mode_t mask;
    uint32_t check_body;
    std::string lines;
  };
  // Mask 0277 takes away the owner's write bit, so a file requested as 0666 becomes 0400. Mask
  // 0477 takes the read bit and leaves 0200. With the body check on, the checksum is the first
  // read to fail; with it off, the failure moves on to opening the library.
  const Case cases[] = {
      {"unwritable", 0277, 1, error_line("Can't open 1.tmp for write")},
      {"unreadable", 0477, 1,
       kChecksumOpenFailure + error_line("CRC check failed the extracted archive")},
      {"unreadable, body unchecked", 0477, 0, error_line("Cannot read the extracted library file")},
  };
  // The ordinary user reaches the program and may create files in the work directory.
  ASSERT_EQ(chmod(programs_.path().c_str(), 0755), 0);
  // Only root can give the directory away, and only then is it needed: otherwise the test already
  // runs as the ordinary user who owns it.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(work_.path().c_str(), kUnprivilegedId, kUnprivilegedId), 0);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveLayout layout = plain_archive({stored_member("a.txt", "a")});
    layout.check_body = c.check_body;
    // Built before the mask is set, or the program file itself could become unreadable.
    std::string sfx = make_sfx(layout);
    Unprivileged child = run_unprivileged([&] {
      mode_t before = umask(c.mask);
      ProgramResult r = run(sfx);
      umask(before);
      // The result comes back as one text, so status and output are packed together and compared
      // as "1\n" plus the output.
      return std::to_string(r.status) + "\n" + r.out;
    });
    if (child.cannot_drop) GTEST_SKIP() << "running as root without the right to drop it";
    ASSERT_TRUE(child.ran);
    EXPECT_EQ(child.text, "1\n" + kBanner + kExtractYes + c.lines);
    EXPECT_TRUE(files().empty());
  }
}

// The program has to open its own file to reach the archive. Here it is started by a bare name
// that does not exist in the current directory and is a link to a file with another name, so
// opening that name as given would fail.
TEST_F(SfxRun, FoundThroughPathAndSymlink) {
  std::string sfx =
      make_sfx(build_archive(plain_archive({stored_member("a.txt", "x")})), "named.sfx");
  std::string link = programs_.path("link.sfx");
  ASSERT_EQ(symlink(sfx.c_str(), link.c_str()), 0);
  // The shell does the PATH lookup and passes on the bare name, and exec replaces the shell, so
  // the y on standard input and the exit status belong to the program.
  ProgramResult r = run_program("/bin/sh", {"-c", "PATH=" + programs_.path() + " exec link.sfx"},
                                work_.path(), "y");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(work_.read("a.txt"), "x");
}

// Where the program cannot ask for its own path it knows itself only by the
// name it was started under: a name alone is looked up in PATH as the shell
// did. Two ways to take the path away: /proc hidden, or the call that reads
// /proc/self/exe refused as where /proc is not mounted.
struct OwnPathCase {
  const char* name;
  bool hide_proc;  // else readlink refused
};
void PrintTo(const OwnPathCase& c, std::ostream* out) { *out << c.name; }

class SfxOwnPath : public SfxTest, public ::testing::WithParamInterface<OwnPathCase> {};

TEST_P(SfxOwnPath, FoundThroughPathWithoutProc) {
  ChildOptions options;
  if (GetParam().hide_proc) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer runtime reads its options and ends its run through /proc";
#endif
    std::string why = why_proc_cannot_be_hidden();
    if (!why.empty()) GTEST_SKIP() << "/proc cannot be hidden here: " << why;
    options.prepare = [] {
      const char* step = nullptr;
      if (!hide_proc(&step)) _exit(126);
    };
  } else {
    if (!system_call_filters_work()) GTEST_SKIP() << "no system call filter on this machine";
    options.prepare = [] {
      const long calls[] = {SYS_readlink, SYS_readlinkat};
      if (!refuse_system_calls(calls, 2, ENOENT)) _exit(126);
    };
  }
  make_sfx(build_archive(plain_archive({stored_member("a.txt", "x")})), "named.sfx");
  mkdir(work_.path("empty").c_str(), 0755);
  // A directory without it first, and an empty entry (the work directory,
  // which does not hold it either).
  options.arguments = {"-c",
                       "PATH=" + work_.path("empty") + "::" + programs_.path() + " exec named.sfx"};
  ChildProcess child("/bin/sh", work_.path(), options);
  child.type("y");
  ProgramResult r = child.finish();
  EXPECT_EQ(r.out, kBanner + kExtractYes + both_lines("a.txt"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(work_.read("a.txt"), "x");
}

INSTANTIATE_TEST_SUITE_P(Ways, SfxOwnPath,
                         ::testing::Values(OwnPathCase{"ProcHidden", true},
                                           OwnPathCase{"ReadlinkRefused", false}),
                         [](const ::testing::TestParamInfo<OwnPathCase>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
