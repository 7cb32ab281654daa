// `tovra pack` and `tovra decode`, run as a user would, with the results run
// through the real tovra-sfx.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/sfx_fixture.h"

namespace {

class CliPack : public SfxTest {
 protected:
  ProgramResult pack(std::vector<std::string> args) {
    args.insert(args.begin(), "pack");
    return run_program(cli_program(), args, inputs_.path());
  }
  std::string input(const std::string& name, const std::string& content) {
    inputs_.write(name, content);
    return inputs_.path(name);
  }
  std::string output() const { return programs_.path("out.sfx"); }

  TempDir inputs_;
};

std::string sample_text() {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i % 37) + " of the sample text\n";
  return text;
}

TEST_F(CliPack, PackedFileExtractsToTheInputs) {
  std::string binary;
  for (int i = 0; i < 5000; ++i) binary.push_back(static_cast<char>((i * 7919) >> 3));
  std::vector<std::string> methods = {"stored", "sixpack", "rle1", "rle2"};
  for (const std::string& method : methods) {
    SCOPED_TRACE(method);
    ProgramResult p = pack({output(), input("notes.txt", sample_text()), input("data.bin", binary),
                            input("empty.txt", ""), "--method", method, "--comment", "Hi\n"});
    ASSERT_EQ(p.status, 0) << p.err;
    ProgramResult r = run(output());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, kBanner.size() + kExtractYes.size() + 3),
              kBanner + kExtractYes + "Hi\n");
    EXPECT_EQ(work_.read("notes.txt"), sample_text());
    EXPECT_EQ(work_.read("data.bin"), binary);
    EXPECT_EQ(work_.read("empty.txt"), "");
    for (const std::string& f : files()) std::remove(work_.path(f).c_str());
  }
}

TEST_F(CliPack, SolidBodies) {
  for (const char* method : {"sixpack", "rle1", "rle2"}) {
    SCOPED_TRACE(method);
    ProgramResult p = pack({output(), input("a.txt", std::string(3000, 'a')),
                            input("b.txt", sample_text()), "--solid", method});
    ASSERT_EQ(p.status, 0) << p.err;
    ProgramResult r = run(output());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(work_.read("a.txt"), std::string(3000, 'a'));
    EXPECT_EQ(work_.read("b.txt"), sample_text());
    EXPECT_EQ(files(), (std::set<std::string>{"a.txt", "b.txt"}));
    for (const std::string& f : files()) std::remove(work_.path(f).c_str());
  }
}

TEST_F(CliPack, CommentFileAndArchiveOnly) {
  std::string comment = "Line one\nLine % two\n";
  ProgramResult p = pack(
      {output(), input("a.txt", "x"), "--comment-file", input("c.txt", comment), "--archive-only"});
  ASSERT_EQ(p.status, 0) << p.err;
  std::string archive = programs_.read("out.sfx");
  ASSERT_GE(archive.size(), 36u);
  EXPECT_EQ(archive.substr(0, 6), std::string("TOVRA\0", 6));
  EXPECT_EQ(archive.substr(36, comment.size()), comment);
  // Appended by hand to the program, it extracts.
  Bytes sfx = build_sfx(sfx_bytes(), Bytes(archive.begin(), archive.end()));
  programs_.write("hand.sfx", sfx);
  chmod(programs_.path("hand.sfx").c_str(), 0755);
  ProgramResult r = run(programs_.path("hand.sfx"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner + kExtractYes + comment + both_lines("a.txt"));
}

TEST_F(CliPack, ShortStubIsPaddedToTheScanStart) {
  std::string stub(100, 's');
  ProgramResult p = pack({output(), input("a.txt", "x"), "--stub", input("stub.bin", stub)});
  ASSERT_EQ(p.status, 0) << p.err;
  std::string file = programs_.read("out.sfx");
  EXPECT_EQ(file.substr(0, 100), stub);
  EXPECT_EQ(file.substr(100, 18200), std::string(18200, '\0'));
  EXPECT_EQ(file.substr(18300, 5), "TOVRA");
}

TEST_F(CliPack, RefusalsWriteNothing) {
  std::string stub_with_magic(20000, 's');
  stub_with_magic.replace(19000, 5, "TOVRA");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message_part;
  };
  const Case cases[] = {
      {"same extracted name",
       {input("longname1.txt", "1"), input("longname2.txt", "2")},
       "would both be extracted as longname.txt"},
      {"missing input", {input("a.txt", "a"), inputs_.path("missing.txt")}, "cannot read"},
      {"directory input", {inputs_.path()}, ""},
      {"no dot", {input("README", "r")}, "has no '.'"},
      {"stub with magic",
       {input("a.txt", "a"), "--stub", input("stub.bin", stub_with_magic)},
       "offset 19000"},
      {"unknown method", {input("a.txt", "a"), "--method", "zip"}, "unknown method"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {output()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramResult p = pack(args);
    EXPECT_EQ(p.status, 1);
    EXPECT_NE(p.err.find(c.message_part), std::string::npos) << p.err;
    EXPECT_FALSE(programs_.exists("out.sfx"));
    EXPECT_EQ(programs_.entries(), std::set<std::string>{});
  }
}

TEST_F(CliPack, DecodeCommandReportsTheDecoderResult) {
  inputs_.write("rle.bin", std::string("\x41\x00\x03\x42", 4));
  ProgramResult d =
      run_program(cli_program(), {"decode", "1", "rle.bin", "out.bin"}, inputs_.path());
  EXPECT_EQ(d.status, 0);
  EXPECT_EQ(inputs_.read("out.bin"), "ABBB");
  d = run_program(cli_program(), {"decode", "9", "rle.bin", "other.bin"}, inputs_.path());
  EXPECT_EQ(d.status, 1);
  EXPECT_FALSE(inputs_.exists("other.bin"));
  d = run_program(cli_program(), {"decode", "x1", "rle.bin", "other.bin"}, inputs_.path());
  EXPECT_EQ(d.status, 1);
}

}  // namespace

namespace {

using CliArchive = CliPack;

TEST_F(CliArchive, ListTestAndExtractAnyArchive) {
  ProgramResult p = pack({output(), input("notes.txt", sample_text()), input("longname.html", "h"),
                          "--method", "rle2", "--comment", "About\n"});
  ASSERT_EQ(p.status, 0) << p.err;
  ProgramResult list = run_program(cli_program(), {"list", output()}, inputs_.path());
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("Comment: About\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("longname.html"), std::string::npos);
  EXPECT_NE(list.out.find("longname.htm\n"), std::string::npos);
  EXPECT_NE(list.out.find("2 members\n"), std::string::npos);

  ProgramResult test = run_program(cli_program(), {"test", output()}, inputs_.path());
  EXPECT_EQ(test.status, 0) << test.out;
  EXPECT_NE(test.out.find("2 members tested, 0 failed\n"), std::string::npos) << test.out;

  ProgramResult ex = run_program(
      cli_program(), {"extract", output(), "-C", work_.path("into"), "-y"}, inputs_.path());
  EXPECT_EQ(ex.status, 0) << ex.out;
  EXPECT_EQ(work_.read("into/notes.txt"), sample_text());
  EXPECT_EQ(work_.read("into/longname.htm"), "h");
  EXPECT_EQ(files(), std::set<std::string>{"into"});

  // An archive written alone is found at offset 0; a pattern picks members.
  ASSERT_EQ(pack({programs_.path("alone.tva"), input("a.txt", "A"), input("b.dat", "B"),
                  "--archive-only"})
                .status,
            0);
  ex = run_program(cli_program(),
                   {"extract", programs_.path("alone.tva"), "*.dat", "-C", work_.path("x")},
                   inputs_.path());
  EXPECT_EQ(ex.status, 0) << ex.out;
  EXPECT_EQ(work_.read("x/b.dat"), "B");
  EXPECT_FALSE(work_.exists("x/a.txt"));
}

TEST_F(CliArchive, TestReportsDamage) {
  ArchiveLayout layout =
      plain_archive({stored_member("a.txt", "good"), stored_member("b.txt", "bad")});
  MemberRecord bad = stored_member("b.txt", "bad");
  bad.stored_checksum = 99;
  layout.body = build_library({stored_member("a.txt", "good"), bad});
  std::string sfx = make_sfx(layout);
  ProgramResult test = run_program(cli_program(), {"test", sfx}, inputs_.path());
  EXPECT_EQ(test.status, 1);
  EXPECT_NE(test.out.find("ok     a.txt\n"), std::string::npos) << test.out;
  EXPECT_NE(test.out.find("FAILED b.txt: the stored checksum does not match\n"), std::string::npos);
  ProgramResult none = run_program(cli_program(), {"list", sfx_program()}, inputs_.path());
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("holds no TOVRA archive"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(CliPack, DefaultMethodCompressesWhatShrinksAndStoresTheRest) {
  std::string noise;
  uint32_t x = 12345;
  for (int i = 0; i < 2000; ++i) {
    x = x * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(x >> 24));
  }
  ProgramResult p = pack({output(), input("text.txt", sample_text()), input("noise.bin", noise)});
  ASSERT_EQ(p.status, 0) << p.err;
  ProgramResult list = run_program(cli_program(), {"list", output()}, inputs_.path());
  EXPECT_NE(list.out.find("-SIXPACK-"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("stored"), std::string::npos) << list.out;
  ProgramResult r = run(output());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(work_.read("text.txt"), sample_text());
  EXPECT_EQ(work_.read("noise.bin"), noise);
}

}  // namespace
