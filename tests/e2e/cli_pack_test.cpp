// `tovra pack` and `tovra decode`, run as a user would, with the results run
// through the real tovra-sfx.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "methods/encoders.h"
#include "methods/method_table.h"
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

// A method by number or by name; an unknown one is a usage error that writes nothing.
TEST_F(CliPack, DecodeCommandReportsTheDecoderResult) {
  inputs_.write("rle.bin", std::string("\x41\x00\x03\x42", 4));
  struct Case {
    const char* method;
    int status;
    bool written;
  };
  const Case cases[] = {
      {"1", 0, true}, {"rle1", 0, true}, {"9", 3, false}, {"x1", 3, false}, {"", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("method '") + c.method + "'");
    ProgramResult d =
        run_program(cli_program(), {"decode", c.method, "rle.bin", "out.bin"}, inputs_.path());
    EXPECT_EQ(d.status, c.status) << d.err;
    EXPECT_EQ(inputs_.exists("out.bin"), c.written);
    if (c.written) {
      EXPECT_EQ(inputs_.read("out.bin"), "ABBB");
    } else {
      EXPECT_NE(d.err.find("unknown method"), std::string::npos) << d.err;
    }
    std::remove(inputs_.path("out.bin").c_str());
  }
}

}  // namespace

namespace {

using CliArchive = CliPack;

TEST_F(CliArchive, ListTestAndExtractAnyArchive) {
  ProgramResult p = pack({output(), input("notes.txt", sample_text()), input("longname.html", "h"),
                          "--method", "rle2", "--comment", "About\nSecond\n"});
  ASSERT_EQ(p.status, 0) << p.err;
  std::vector<uint8_t> rle2_notes;
  ASSERT_TRUE(encode_buffer(kMethodEscapeByteRle, to_bytes(sample_text()), &rle2_notes));
  std::vector<uint8_t> rle2_h;
  ASSERT_TRUE(encode_buffer(kMethodEscapeByteRle, to_bytes("h"), &rle2_h));
  std::string packed = programs_.read("out.sfx");
  int64_t offset = find_magic_from_scan_start(Bytes(packed.begin(), packed.end()));
  ASSERT_GE(offset, 0);

  ProgramResult list = run_program(cli_program(), {"list", output()}, inputs_.path());
  EXPECT_EQ(list.status, 0) << list.err;
  auto row = [](const std::string& method, size_t stored, const std::string& name) {
    std::string size = std::to_string(stored);
    return method + std::string(12 - size.size(), ' ') + size + "  " + name;
  };
  EXPECT_EQ(list.out, "Archive at offset " + std::to_string(offset) + " of " + output() +
                          " (a self-extracting file), plain body\n"
                          "Comment:\n  About\n  Second\n"
                          "Method         Stored  Name\n" +
                          row("-MOXRLE2-", rle2_notes.size(), "notes.txt") + "\n" +
                          row("-MOXRLE2-", rle2_h.size(), "longname.htm") +
                          "  (stored as longname.html)\n"
                          "2 members, " +
                          std::to_string(rle2_notes.size() + rle2_h.size()) + " bytes stored\n");

  ProgramResult test = run_program(cli_program(), {"test", output()}, inputs_.path());
  EXPECT_EQ(test.status, 0) << test.out;
  EXPECT_EQ(test.out, "ok     notes.txt\nok     longname.htm\n2 members tested, 0 failed\n");

  ProgramResult ex =
      run_program(cli_program(), {"extract", output(), "-C", work_.path("into")}, inputs_.path());
  EXPECT_EQ(ex.status, 0) << ex.err;
  EXPECT_EQ(ex.out, "extracted notes.txt\nextracted longname.htm\n");
  EXPECT_EQ(work_.read("into/notes.txt"), sample_text());
  EXPECT_EQ(work_.read("into/longname.htm"), "h");
  EXPECT_EQ(files(), std::set<std::string>{"into"});

  // An archive written alone is found at offset 0; a pattern picks members.
  ASSERT_EQ(pack({programs_.path("alone.tva"), input("a.txt", "A"), input("b.dat", "B"),
                  "--archive-only"})
                .status,
            0);
  list = run_program(cli_program(), {"list", programs_.path("alone.tva")}, inputs_.path());
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(
      list.out.substr(0, list.out.find('\n')),
      "Archive at offset 0 of " + programs_.path("alone.tva") + " (an archive alone), plain body");
  ex = run_program(cli_program(),
                   {"extract", programs_.path("alone.tva"), "*.dat", "-C", work_.path("x")},
                   inputs_.path());
  EXPECT_EQ(ex.status, 0) << ex.err;
  EXPECT_EQ(ex.out, "extracted b.dat\n");
  EXPECT_EQ(work_.read("x/b.dat"), "B");
  EXPECT_FALSE(work_.exists("x/a.txt"));
}

// Without a terminal an existing file is never overwritten unless -o says so;
// -n keeps it whatever.
TEST_F(CliArchive, ExtractOverwritesOnlyWhenTold) {
  ASSERT_EQ(pack({output(), input("a.txt", "new a"), input("b.txt", "new b")}).status, 0);
  work_.write("a.txt", "old a");
  struct Case {
    std::vector<std::string> options;
    std::string out;
    std::string a;  // a.txt afterwards
  };
  const Case cases[] = {
      {{}, "kept a.txt (it exists)\nextracted b.txt\n", "old a"},
      {{"-n"}, "kept a.txt (it exists)\nkept b.txt (it exists)\n", "old a"},
      {{"-o"}, "extracted a.txt\nextracted b.txt\n", "new a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "no option" : c.options[0]);
    std::vector<std::string> args = {"extract", output(), "-C", work_.path()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ProgramResult ex = run_program(cli_program(), args, inputs_.path());
    EXPECT_EQ(ex.status, 0) << ex.err;
    EXPECT_EQ(ex.out, c.out);
    EXPECT_EQ(work_.read("a.txt"), c.a);
    EXPECT_EQ(work_.read("b.txt"), "new b");
  }
  // Overwriting and never overwriting exclude each other; the old -y is gone.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"-o", "-n"}, std::vector<std::string>{"-y"}}) {
    std::vector<std::string> args = {"extract", output(), "-C", work_.path("none")};
    args.insert(args.end(), wrong.begin(), wrong.end());
    ProgramResult ex = run_program(cli_program(), args, inputs_.path());
    EXPECT_EQ(ex.status, 3) << wrong[0];
    EXPECT_FALSE(work_.exists("none"));
  }
}

TEST_F(CliArchive, TestReportsDamage) {
  MemberRecord bad = stored_member("b.txt", "bad");
  bad.stored_checksum = 99;
  ArchiveLayout layout = plain_archive({stored_member("a.txt", "good"), bad});
  std::string sfx = make_sfx(layout);
  ProgramResult test = run_program(cli_program(), {"test", sfx}, inputs_.path());
  EXPECT_EQ(test.status, 1);
  EXPECT_EQ(test.out,
            "ok     a.txt\nFAILED b.txt: the stored checksum does not match\n"
            "2 members tested, 1 failed\n");
  // The program alone holds no archive: not a readable archive.
  const std::vector<std::vector<std::string>> commands = {
      {"list", sfx_program()},
      {"test", sfx_program()},
      {"info", sfx_program()},
      {"extract", sfx_program(), "-C", work_.path("none")},
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0]);
    ProgramResult none = run_program(cli_program(), args, inputs_.path());
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("holds no TOVRA archive"), std::string::npos) << none.err;
    EXPECT_FALSE(work_.exists("none"));
  }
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
