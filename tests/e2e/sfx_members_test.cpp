// The member walk of tovra-sfx: names, questions, checksums, failures and the
// run's own temporary files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/sfx_fixture.h"

namespace {

using SfxMembers = SfxTest;

TEST_F(SfxMembers, NamesArePatternMatchedAndCutToDos) {
  std::string sfx = make_sfx(plain_archive({
      stored_member("NODOT", "skipped"),
      stored_member("C:\\DIR\\sub/longname.html", "cut"),
      stored_member("  lead.txt", "blanks"),
      stored_member(std::string(48, 'q'), "no nul"),  // no '.' at all: passed over
      stored_member("dir.d/", "empty name"),
  }));
  ProgramResult r = run(sfx);
  EXPECT_EQ(r.out, kBanner + kExtractYes + both_lines("longname.htm") + both_lines("lead.txt") +
                       extracting("") + error_line("Can't open  for write") + extracted(""));
  EXPECT_EQ(r.status, 1);  // the member with an empty output name failed
  EXPECT_EQ(files(), (std::set<std::string>{"longname.htm", "lead.txt"}));
  EXPECT_EQ(work_.read("longname.htm"), "cut");
}

TEST_F(SfxMembers, OnlyUnmatchedNamesMeansNoMatchingFiles) {
  ProgramResult r = run(make_sfx(plain_archive({stored_member("README", "x")})));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + kExtractYes + error_line("No matching files found"));
  EXPECT_TRUE(files().empty());
}

TEST_F(SfxMembers, OverwriteQuestion) {
  std::string sfx = make_sfx(plain_archive({stored_member("a.txt", "new")}));
  struct Case {
    std::string key;
    std::string echo;
    std::string after;
  };
  const Case cases[] = {{"y", "Yes", "new"},  {"Y", "Yes", "new"}, {"", "Yes", "new"},
                        {"\n", "Yes", "new"}, {"n", "No", "old"},  {"N", "No", "old"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("key: " + c.key);
    work_.write("a.txt", "old");
    ProgramResult r = run(sfx, "y" + c.key);
    std::string tail = c.echo == "Yes" ? both_lines("a.txt") : "";
    EXPECT_EQ(r.out, kBanner + kExtractYes + overwrite("a.txt", c.echo == "Yes") + tail);
    // Declining is not a failure: the member still counts as matched.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(work_.read("a.txt"), c.after);
    EXPECT_EQ(files(), std::set<std::string>{"a.txt"});
  }
}

TEST_F(SfxMembers, DirectoryIsNoFileToOverwrite) {
  ASSERT_EQ(mkdir(work_.path("sub.txt").c_str(), 0755), 0);
  ProgramResult r =
      run(make_sfx(plain_archive({stored_member("sub.txt", "x"), stored_member("b.txt", "b")})));
  EXPECT_EQ(r.out, kBanner + kExtractYes + extracting("sub.txt") +
                       error_line("Can't open sub.txt for write") + extracted("sub.txt") +
                       both_lines("b.txt"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(work_.read("b.txt"), "b");
}

struct StoredFailure {
  const char* name;
  uint32_t check_stored;
  bool wrong_checksum;
  size_t content_size;
  size_t cut_by;  // bytes missing at the end of the library
  std::string messages;
};

// Shown by its name in test output, not as bytes.
void PrintTo(const StoredFailure& c, std::ostream* out) { *out << c.name; }

class SfxStoredFailure : public SfxTest, public ::testing::WithParamInterface<StoredFailure> {};

// A failed member leaves no output, the others extract, the run fails.
TEST_P(SfxStoredFailure, LeavesNothingAndFailsTheRun) {
  const StoredFailure& c = GetParam();
  MemberRecord bad = stored_member("bad.bin", std::string(c.content_size, 'z'));
  bad.check_stored = c.check_stored;
  if (c.wrong_checksum) bad.stored_checksum = 1;
  ArchiveLayout layout = plain_archive({stored_member("good.txt", "good"), bad});
  layout.body.resize(layout.body.size() - c.cut_by);
  ProgramResult r = run(make_sfx(layout));
  EXPECT_EQ(r.out, kBanner + kExtractYes + both_lines("good.txt") + extracting("bad.bin") +
                       c.messages + extracted("bad.bin"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(files(), std::set<std::string>{"good.txt"});
}

const std::string kCut = error_line("Cannot read whatever it is, file truncated");
const std::string kCutAtEnd = error_line("Cannot read whatever it is, file truncated at end");
INSTANTIATE_TEST_SUITE_P(
    Kinds, SfxStoredFailure,
    ::testing::Values(StoredFailure{"ChecksumDiffers", 1, true, 10, 0, kCrc},
                      StoredFailure{"CutInLastPartUnchecked", 0, false, 10, 3, kCutAtEnd},
                      StoredFailure{"CutInLastPartChecked", 1, false, 10, 3, kCutAtEnd + kCrc},
                      StoredFailure{"CutInBlockUnchecked", 0, false, 20000, 8000, kCut},
                      StoredFailure{"CutInBlockChecked", 1, false, 20000, 8000, kCut + kCrc}),
    [](const ::testing::TestParamInfo<StoredFailure>& row) { return std::string(row.param.name); });

TEST_F(SfxMembers, BlockSizesCopyExactly) {
  std::vector<MemberRecord> members;
  std::vector<std::string> contents;
  for (size_t size : {8191, 8192, 8193, 16384, 16385}) {
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 31 + size);
    contents.push_back(content);
    members.push_back(stored_member("m" + std::to_string(size) + ".bin", content));
  }
  ProgramResult r = run(make_sfx(plain_archive(members)));
  EXPECT_EQ(r.status, 0) << r.out;
  for (size_t i = 0; i < members.size(); ++i) EXPECT_EQ(work_.read(members[i].name), contents[i]);
}

TEST_F(SfxMembers, CorruptRecordsEndTheWalk) {
  MemberRecord negative = stored_member("neg.txt", "");
  negative.stored_size = -100;
  std::vector<MemberRecord> members = {stored_member("a.txt", "a"), negative,
                                       stored_member("c.txt", "c")};
  ProgramResult r = run(make_sfx(plain_archive(members)));
  EXPECT_EQ(r.out,
            kBanner + kExtractYes + both_lines("a.txt") + "Warning: The archive is corrupted\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(files(), std::set<std::string>{"a.txt"});

  // A record cut short by the end of the library stream.
  work_.write("a.txt", "");
  std::remove(work_.path("a.txt").c_str());
  ArchiveLayout cut = plain_archive({stored_member("a.txt", "a"), stored_member("b.txt", "b")});
  cut.body.resize(kMemberHeaderSize + 1 + 50);
  r = run(make_sfx(cut));
  EXPECT_EQ(r.out,
            kBanner + kExtractYes + both_lines("a.txt") + "Warning: The archive is corrupted\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(SfxMembers, CompressedMemberWithoutDecoder) {
  // A member of an unknown method never touches the destination.
  MemberRecord unknown = stored_member("u.bin", "data");
  unknown.method = 9;
  unknown.content = to_bytes("decoded");
  std::vector<MemberRecord> members = {unknown, stored_member("z.txt", "z")};

  // Content checked: the file of the user's stays, the walk ends early.
  work_.write("u.bin", "user's own");
  ProgramResult r = run(make_sfx(plain_archive(members)), "yy");
  EXPECT_EQ(r.out, kBanner + kExtractYes + overwrite("u.bin", true) + extracting("u.bin") + kCrc);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(work_.read("u.bin"), "user's own");
  EXPECT_EQ(files(), std::set<std::string>{"u.bin"});

  // Nothing at its name: nothing to sum either, and nothing left behind.
  std::remove(work_.path("u.bin").c_str());
  r = run(make_sfx(plain_archive(members)));
  EXPECT_EQ(r.out, kBanner + kExtractYes + extracting("u.bin") + kChecksumOpenFailure + kCrc);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(files().empty());

  // Content not checked: the member fails, the walk goes on.
  work_.write("u.bin", "user's own");
  members[0].check_content = 0;
  r = run(make_sfx(plain_archive(members)), "yy");
  EXPECT_EQ(r.out, kBanner + kExtractYes + overwrite("u.bin", true) + both_lines("u.bin") +
                       both_lines("z.txt"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(work_.read("u.bin"), "user's own");
}

TEST_F(SfxMembers, MethodValueWithHighBitsIsCompressed) {
  MemberRecord m = stored_member("a.txt", "x");
  m.method = 0x0000FFFF;  // method -1 in its low 16 bits: no decoder
  m.check_content = 0;
  ProgramResult r = run(make_sfx(plain_archive({m})));
  EXPECT_EQ(r.out, kBanner + kExtractYes + both_lines("a.txt"));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(files().empty());
}

TEST_F(SfxMembers, StoredChecksumFailureOfCompressedMemberSkipsDecoding) {
  MemberRecord m = stored_member("a.txt", "x");
  m.method = 1;
  m.stored_checksum = 7;
  ProgramResult r = run(make_sfx(plain_archive({m, stored_member("b.txt", "b")})));
  EXPECT_EQ(r.out, kBanner + kExtractYes + extracting("a.txt") + kCrc + extracted("a.txt") +
                       both_lines("b.txt"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(files(), std::set<std::string>{"b.txt"});
}

TEST_F(SfxMembers, AnalyzeWrapperFailuresLeaveNoTemporaries) {
  struct Case {
    const char* name;
    std::string stream;
  };
  const Case cases[] = {
      {"inner method without decoder", std::string("\x09\x00\x00\x00rest", 8)},
      {"nested to an unknown method", std::string("\xFE\xFF\xFF\xFF\x07\x00\x00\x00", 8)},
      {"shorter than its word", std::string("\x01\x00", 2)},
      {"empty", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemberRecord m = stored_member("w.bin", c.stream);
    m.method = -2;
    m.check_content = 0;
    ProgramResult r = run(make_sfx(plain_archive({m})));
    EXPECT_EQ(r.out, kBanner + kExtractYes + both_lines("w.bin"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(files().empty());
  }
}

TEST_F(SfxMembers, MembersNamedLikeTheRunsTemporaries) {
  // 0.tmp is the library temp (walked while it is extracted over), 1.tmp was
  // the body temp, 2.tmp the member temp.
  std::vector<MemberRecord> members = {stored_member("0.tmp", "zero"),
                                       stored_member("1.tmp", "one"), stored_member("2.tmp", "two"),
                                       stored_member("last.txt", "L")};
  MemberRecord unknown = stored_member("3.tmp", "three");
  unknown.method = 9;  // goes through the member temp
  unknown.check_content = 0;
  members.insert(members.begin() + 3, unknown);
  ProgramResult r = run(make_sfx(plain_archive(members)));
  EXPECT_EQ(r.out, kBanner + kExtractYes + both_lines("0.tmp") + both_lines("1.tmp") +
                       both_lines("2.tmp") + both_lines("3.tmp") + both_lines("last.txt"));
  EXPECT_EQ(r.status, 1);  // the member of the unknown method failed
  EXPECT_EQ(files(), (std::set<std::string>{"0.tmp", "1.tmp", "2.tmp", "last.txt"}));
  EXPECT_EQ(work_.read("0.tmp"), "zero");
  EXPECT_EQ(work_.read("1.tmp"), "one");
  EXPECT_EQ(work_.read("2.tmp"), "two");
  EXPECT_EQ(work_.read("last.txt"), "L");
}

}  // namespace

namespace {

// A method-1 member: the stream and what it decodes to.
MemberRecord rle_member(const std::string& name, const std::string& stream,
                        const std::string& content) {
  MemberRecord m = stored_member(name, stream);
  m.method = 1;
  m.content = to_bytes(content);
  return m;
}

// Two tokens before the cut: the second one shows progress.
const std::string kRleCut = "\r[0   /0   ]Error: Premature EOF encountered in RLE code\n";

TEST_F(SfxMembers, DecoderFailureWithoutContentCheckLeavesNothing) {
  MemberRecord cut = rle_member("cut.bin", std::string("\x41\x42\x00", 3), "AB");
  cut.check_content = 0;
  ProgramResult r = run(make_sfx(plain_archive({cut, rle_member("ok.bin", "\x43", "C")})));
  EXPECT_EQ(r.out, kBanner + kExtractYes + extracting("cut.bin") + kRleCut + extracted("cut.bin") +
                       both_lines("ok.bin"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(files(), std::set<std::string>{"ok.bin"});

  // With the content checked and passing, the decoder's complaint does not matter.
  std::remove(work_.path("ok.bin").c_str());
  cut.check_content = 1;
  r = run(make_sfx(plain_archive({cut})));
  EXPECT_EQ(r.out, kBanner + kExtractYes + extracting("cut.bin") + kRleCut + extracted("cut.bin"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(work_.read("cut.bin"), "AB");
}

TEST_F(SfxMembers, ContentMismatchEndsTheWalkAndRemovesOnlyWhatItWrote) {
  MemberRecord wrong = rle_member("w.bin", "\x41", "B");
  ProgramResult r = run(
      make_sfx(plain_archive({stored_member("a.txt", "a"), wrong, stored_member("z.txt", "z")})));
  EXPECT_EQ(r.out, kBanner + kExtractYes + both_lines("a.txt") + extracting("w.bin") + kCrc);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(files(), std::set<std::string>{"a.txt"});
}

TEST_F(SfxMembers, AnalyzeWrappedMembersAndTheirTemporaryNames) {
  // One level and two levels around method 1; the second member is named
  // like the temporary that its own wrapper level would otherwise take.
  MemberRecord once = rle_member("once.bin",
                                 std::string("\x01\x00\x34\x12"
                                             "\x00\x05\x58",
                                             7),
                                 "XXXXX");
  once.method = -2;
  MemberRecord twice = rle_member("3.tmp",
                                  std::string("\xFE\xFF\xFF\xFF"
                                              "\x01\x00\x00\x00"
                                              "ok",
                                              10),
                                  "ok");
  twice.method = -2;
  ProgramResult r = run(make_sfx(plain_archive({once, twice})));
  EXPECT_EQ(r.out, kBanner + kExtractYes + both_lines("once.bin") + extracting("3.tmp") +
                       "\r[0   /0   ]" + extracted("3.tmp"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(files(), (std::set<std::string>{"once.bin", "3.tmp"}));
  EXPECT_EQ(work_.read("once.bin"), "XXXXX");
  EXPECT_EQ(work_.read("3.tmp"), "ok");
}

}  // namespace

namespace {

TEST_F(SfxMembers, AnyEntryButADirectoryIsAskedAbout) {
  // A link to nowhere cannot be read, but writing through it would create a
  // file elsewhere: it is asked about like any existing file.
  ASSERT_EQ(symlink("nowhere/target.txt", work_.path("a.txt").c_str()), 0);
  ProgramResult r = run(make_sfx(plain_archive({stored_member("a.txt", "new")})), "yn");
  EXPECT_EQ(r.out, kBanner + kExtractYes + overwrite("a.txt", false));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(files(), std::set<std::string>{"a.txt"});
}

}  // namespace

namespace {

TEST_F(SfxMembers, CompressedMemberNamedLikeTheMemberTemp) {
  // The member temp (2.tmp) would be the decoder's source and destination at once.
  ProgramResult r =
      run(make_sfx(plain_archive({rle_member("2.tmp", std::string("\x00\x04Z", 3), "ZZZZ")})));
  EXPECT_EQ(r.out, kBanner + kExtractYes + both_lines("2.tmp"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(files(), std::set<std::string>{"2.tmp"});
  EXPECT_EQ(work_.read("2.tmp"), "ZZZZ");
}

// The member temp is there only while a compressed member is copied and
// decoded: members named like it (2.tmp) and like the names it takes next
// (3.tmp, 4.tmp) find no entry to ask about, compressed or stored, and every
// temp is gone at the end.
TEST_F(SfxMembers, NoMemberFindsTheMemberTempOfAnother) {
  const std::string zzzz("\x00\x04Z", 3);
  ProgramResult r = run(make_sfx(
      plain_archive({rle_member("a.txt", zzzz, "ZZZZ"), rle_member("2.tmp", zzzz, "ZZZZ"),
                     stored_member("3.tmp", "three"), rle_member("b.txt", zzzz, "ZZZZ"),
                     rle_member("4.tmp", zzzz, "ZZZZ"), rle_member("c.txt", zzzz, "ZZZZ")})));
  EXPECT_EQ(r.out, kBanner + kExtractYes + both_lines("a.txt") + both_lines("2.tmp") +
                       both_lines("3.tmp") + both_lines("b.txt") + both_lines("4.tmp") +
                       both_lines("c.txt"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(files(), (std::set<std::string>{"a.txt", "2.tmp", "3.tmp", "b.txt", "4.tmp", "c.txt"}));
  EXPECT_EQ(work_.read("2.tmp"), "ZZZZ");
  EXPECT_EQ(work_.read("3.tmp"), "three");
  EXPECT_EQ(work_.read("4.tmp"), "ZZZZ");
  EXPECT_EQ(work_.read("c.txt"), "ZZZZ");
}

TEST_F(SfxMembers, NameFieldWithoutNulEndsWithTheField) {
  // 48 name bytes with no NUL, then text in the unused field that must not be read.
  std::string name = "a." + std::string(46, 'x');
  Bytes library = build_member(stored_member(name, "content"));
  const char tail[] = "yyy.zip";
  std::copy(tail, tail + sizeof tail, library.begin() + kMemberNameSize);
  ArchiveLayout layout;
  layout.body = library;
  ProgramResult r = run(make_sfx(layout));
  EXPECT_EQ(r.out, kBanner + kExtractYes + both_lines("a.xxx"));
  EXPECT_EQ(work_.read("a.xxx"), "content");
}

}  // namespace
