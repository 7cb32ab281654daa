// `tovra pack` and `tovra decode`, run as a user would, with the results run
// through the real tovra-sfx.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "methods/encoders.h"
#include "methods/method_table.h"
#include "support/pack_result.h"
#include "support/sfx_fixture.h"
#include "support/small_file_system.h"

namespace {

// Keeps three places apart: inputs_ holds the files to pack and is where tovra runs, programs_
// receives the output, and work_ is where the packed programs extract. A file found in work_
// therefore came from extraction and not from the inputs.
class CliPack : public SfxTest {
 protected:
  ProgramResult pack(std::vector<std::string> args) {
    args.insert(args.begin(), "pack");
    return run_program(cli_program(), args, inputs_.path());
  }
  // Returns the full path, but since pack runs in inputs_ a test may ignore it and pass the bare
  // name. Messages then show the bare name too.
  std::string input(const std::string& name, const std::string& content) {
    inputs_.write(name, content);
    return inputs_.path(name);
  }
  std::string output() const { return programs_.path("out.sfx"); }

  TempDir inputs_;
};

// Only 37 different lines over 400, so the text repeats enough for a compressing method to shrink
// it.
std::string sample_text() {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i % 37) + " of the sample text\n";
  return text;
}

// Text-like bytes: words of a small vocabulary in an order that varies.
std::string text_like(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"the",    "archive", "member",  "of",      "a",
                                       "file",   "program", "name",    "extract", "and",
                                       "stored", "body",    "comment", "DOS",     "line"};
  std::string text;
  uint32_t x = seed;
  while (text.size() < size) {
    // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same text on every platform and
    // in every run.
    x = x * 1103515245u + 12345u;
    // The choice uses bits from 16 upwards, as the lowest bits of such a generator repeat after a
    // short cycle. The 15 must match the number of words in kWords.
    text += kWords[(x >> 16) % 15];
    text += (x >> 8) % 11 == 0 ? "\n" : " ";
  }
  // The last word or separator may run past the size asked for, so the text is cut to exactly
  // `size` bytes.
  text.resize(size);
  return text;
}

// Takes the top byte of each step of the same generator as text_like. The result hardly repeats,
// which gives the tests data that the methods cannot usefully shrink, yet the same seed always
// gives the same bytes.
std::string noise(size_t size, uint32_t seed) {
  std::string bytes;
  uint32_t x = seed;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    bytes.push_back(static_cast<char>(x >> 24));
  }
  return bytes;
}

TEST_F(CliPack, PackedFileExtractsToTheInputs) {
  std::string binary;
  // Spreads values over the whole byte range, with zeros and bytes above 127 among them: for i =
  // 1, 7919 >> 3 is 989, whose low byte is 0xDD. The largest product, 4999 * 7919, still fits an
  // int.
  for (int i = 0; i < 5000; ++i) binary.push_back(static_cast<char>((i * 7919) >> 3));
  std::vector<std::string> methods = {"stored", "sixpack", "rle1", "rle2"};
  for (const std::string& method : methods) {
    SCOPED_TRACE(method);
    ProgramResult p = pack({output(), input("notes.txt", sample_text()), input("data.bin", binary),
                            input("empty.txt", ""), "--method", method, "--comment", "Hi\n"});
    ASSERT_EQ(p.status, 0) << p.err;
    ProgramResult r = run(output());
    EXPECT_EQ(r.status, 0);
    // The 3 is the length of "Hi\n". Only the start of the output is compared, as the lines about
    // the members follow it.
    EXPECT_EQ(r.out.substr(0, kBanner.size() + kExtractYes.size() + 3),
              kBanner + kExtractYes + "Hi\n");
    EXPECT_EQ(work_.read("notes.txt"), sample_text());
    EXPECT_EQ(work_.read("data.bin"), binary);
    EXPECT_EQ(work_.read("empty.txt"), "");
    // Clears the extracted files before the next method. Otherwise a member that the next program
    // failed to write would go unnoticed behind the old copy.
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
    // Compares the whole set of names, so an extra file left by the extraction fails the test as
    // well as a missing one.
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
  // Stops the test here if the file is shorter than the 36 bytes in front of the comment, since
  // substr(36, ...) would throw on it.
  ASSERT_GE(archive.size(), 36u);
  // The length is given because the magic ends in a NUL byte, at which a plain literal would stop.
  EXPECT_EQ(archive.substr(0, 6), std::string("TOVRA\0", 6));
  EXPECT_EQ(archive.substr(36, comment.size()), comment);
  // Appended by hand to the program, it extracts.
  Bytes sfx = build_sfx(sfx_bytes(), Bytes(archive.begin(), archive.end()));
  programs_.write("hand.sfx", sfx);
  // The file is put together by the test and not by pack, so the test itself must make it
  // executable before it can be run.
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
  // The stub's 100 bytes and 18200 zero bytes make 18300, the offset at which the archive's magic
  // is expected next.
  EXPECT_EQ(file.substr(100, 18200), std::string(18200, '\0'));
  EXPECT_EQ(file.substr(18300, 5), "TOVRA");
}

// A method by number or by name; an unknown one is a usage error that writes nothing.
TEST_F(CliPack, DecodeCommandReportsTheDecoderResult) {
  // Four bytes that decode to "ABBB" with rle1: 0x41 stands for itself, and 00 03 42 gives three
  // times B. The explicit length is needed because of the zero byte.
  inputs_.write("rle.bin", std::string("\x41\x00\x03\x42", 4));
  struct Case {
    const char* method;
    int status;
    bool written;
  };
  // Number 1 and the name rle1 select the same method. The refused ones cover a number and a name
  // that are unknown, and an empty argument.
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
    // An accepted method leaves out.bin behind. It must go before the next case, or a refused
    // method would seem to have written it.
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
  // Stored under the name the program writes, as pack says.
  EXPECT_EQ(p.out, inputs_.path("longname.html") + " -> longname.htm\n");
  // The expected stored sizes come from encoding the same contents with the same method here, so
  // the listing is checked without fixed numbers that would change with the encoder.
  std::vector<uint8_t> rle2_notes;
  ASSERT_TRUE(encode_buffer(kMethodEscapeByteRle, to_bytes(sample_text()), &rle2_notes));
  std::vector<uint8_t> rle2_h;
  ASSERT_TRUE(encode_buffer(kMethodEscapeByteRle, to_bytes("h"), &rle2_h));
  std::string packed = programs_.read("out.sfx");
  // The archive starts where the program ends, which differs between builds, so the offset is
  // looked up in the packed bytes and not written into the test.
  int64_t offset = find_magic_from_scan_start(Bytes(packed.begin(), packed.end()));
  ASSERT_GE(offset, 0);

  ProgramResult list = run_program(cli_program(), {"list", output()}, inputs_.path());
  EXPECT_EQ(list.status, 0) << list.err;
  // Method, stored size, content size ("-": not known without decoding), name.
  auto row = [](const std::string& method, size_t stored, const std::string& name) {
    // Method and size together fill 27 columns, with the size flush right under its heading:
    // "rle2" and a four-digit size leave 19 spaces between them.
    std::string size = std::to_string(stored);
    return method + std::string(27 - method.size() - size.size(), ' ') + size + "           -  " +
           name;
  };
  EXPECT_EQ(list.out, "Archive at offset " + std::to_string(offset) + " of " + output() +
                          " (a self-extracting file for " + sfx_target() +
                          "), plain body\n"
                          "Comment:\n  About\n  Second\n"
                          "Method               Stored        Size  Name\n" +
                          row("rle2", rle2_notes.size(), "notes.txt") + "\n" +
                          row("rle2", rle2_h.size(), "longname.htm") +
                          "\n"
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
  // The directory given with -C did not exist before and is now the only entry in work_, so
  // nothing was extracted beside it.
  EXPECT_EQ(files(), std::set<std::string>{"into"});

  // An archive written alone is found at offset 0; a pattern picks members.
  ASSERT_EQ(pack({programs_.path("alone.tva"), input("a.txt", "A"), input("b.dat", "B"),
                  "--archive-only"})
                .status,
            0);
  list = run_program(cli_program(), {"list", programs_.path("alone.tva")}, inputs_.path());
  EXPECT_EQ(list.status, 0) << list.err;
  // Only the first line is compared: it tells an archive alone from a self-extracting file, and
  // the rows were checked above.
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
  // Only a.txt exists before the first run, so that run meets one name that is taken and one that
  // is free.
  work_.write("a.txt", "old a");
  struct Case {
    std::vector<std::string> options;
    std::string out;
    std::string a;  // a.txt afterwards
  };
  // The order matters, as each run starts from what the last one left. The first extracts b.txt,
  // so with -n both files exist and both are kept, and -o comes last because it replaces the old
  // a.txt.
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
    // Keeping a file is not a failure: the status is 0 in all three cases, and only the output
    // tells what was kept.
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
    // The directory was not even created, so the options are refused before extraction touches
    // anything.
    EXPECT_FALSE(work_.exists("none"));
  }
}

TEST_F(CliArchive, TestReportsDamage) {
  MemberRecord bad = stored_member("b.txt", "bad");
  // Only the checksum in the record is changed, not the content. The good member in front shows
  // that one failure is reported by name and counted among the rest.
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
    // Status 2 is for a file without a readable archive. It differs from 1, which `test` gives for
    // a damaged member, and from 3 for wrong usage.
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("holds no TOVRA archive"), std::string::npos) << none.err;
    EXPECT_FALSE(work_.exists("none"));
  }
}

}  // namespace

namespace {

TEST_F(CliPack, DefaultMethodCompressesWhatShrinksAndStoresTheRest) {
  const std::string noisy = noise(2000, 12345);
  // No method is given, so the choice is left to pack: one input repeats a lot and the other
  // hardly at all.
  ProgramResult p = pack({output(), input("text.txt", sample_text()), input("noise.bin", noisy)});
  ASSERT_EQ(p.status, 0) << p.err;
  ProgramResult list = run_program(cli_program(), {"list", output()}, inputs_.path());
  // The newline in front ties the match to the start of a row, where the method stands, so a
  // member's name cannot satisfy it.
  EXPECT_NE(list.out.find("\nsixpack "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("stored"), std::string::npos) << list.out;
  ProgramResult r = run(output());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(work_.read("text.txt"), sample_text());
  EXPECT_EQ(work_.read("noise.bin"), noisy);
}

}  // namespace

namespace {

// The comment's last line ends in a line end (the program's first member line
// begins with a carriage return), in the form its other lines use; as given
// with --comment-raw.
TEST_F(CliPack, CommentEndsInALineEnd) {
  struct Case {
    std::string given;
    bool from_file;
    bool raw;
    std::string stored;
  };
  // A final "\r" is completed to "\r\n" and does not get a second line end after it, and an empty
  // comment stays empty. The raw rows repeat earlier inputs to show that the option alone makes
  // the difference.
  const Case cases[] = {
      {"Hello", false, false, "Hello\n"},
      {"Two\nlines", false, false, "Two\nlines\n"},
      {"Two\r\nlines", false, false, "Two\r\nlines\r\n"},
      {"ends\r", false, false, "ends\r\n"},
      {"done\n", false, false, "done\n"},
      {"", false, false, ""},
      {"From a file", true, false, "From a file\n"},
      {"Hello", false, true, "Hello"},
      {"From a file", true, true, "From a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given + (c.raw ? " raw" : "") + (c.from_file ? " from a file" : ""));
    std::vector<std::string> args = {output(), input("a.txt", "x"), "--archive-only"};
    if (c.from_file) {
      args.insert(args.end(), {"--comment-file", input("c.txt", c.given)});
    } else {
      args.insert(args.end(), {"--comment", c.given});
    }
    if (c.raw) args.push_back("--comment-raw");
    ProgramResult p = pack(args);
    ASSERT_EQ(p.status, 0) << p.err;
    std::string archive = programs_.read("out.sfx");
    // Must come before the next checks, which index byte 32 and take a substring at 36.
    ASSERT_GE(archive.size(), 36 + c.stored.size());
    // The four bytes at offset 32 hold the comment's length as stored, low byte first, and not as
    // given: "Two\r\nlines" is given as 10 bytes and counted as 12.
    EXPECT_EQ(static_cast<size_t>(read_u32le(reinterpret_cast<const uint8_t*>(&archive[32]))),
              c.stored.size());
    EXPECT_EQ(archive.substr(36, c.stored.size()), c.stored);
  }
  // At the program, the comment stands on a line of its own.
  ASSERT_EQ(pack({output(), input("a.txt", "x"), "--comment", "Read me"}).status, 0);
  ProgramResult r = run(output());
  EXPECT_EQ(r.out, kBanner + kExtractYes + "Read me\n" + both_lines("a.txt"));
}

// The format keeps no permissions and no dates: pack says so once for each
// executable or private file, unless quiet.
TEST_F(CliPack, NoteOnWhatTheFormatDoesNotKeep) {
  // Starts with the closing parenthesis because each expected text in the table stops after the
  // mode, with its parenthesis still open.
  const std::string lost =
      "), but the format keeps no permissions and no dates: it extracts with default "
      "permissions, dated when it is extracted\n";
  struct Case {
    mode_t mode;
    bool quiet;
    std::string err;
  };
  // In these rows a file is private when others may not read it, so 0640 is noted and 0604 is not.
  // The owner's execute bit alone makes it executable, as 0744 shows, and 0700 is both.
  const Case cases[] = {
      {0644, false, ""},
      {0604, false, ""},
      {0600, false, "private (0600"},
      {0640, false, "private (0640"},
      {0755, false, "executable (0755"},
      {0744, false, "executable (0744"},
      {0700, false, "executable and private (0700"},
      {0700, true, ""},
  };
  for (const Case& c : cases) {
    // The trace shows the mode in decimal: 0644 appears as 420.
    SCOPED_TRACE(std::to_string(c.mode) + (c.quiet ? " -q" : ""));
    std::string f = input("f.txt", "content");
    ASSERT_EQ(chmod(f.c_str(), c.mode), 0);
    std::vector<std::string> args = {output(), "f.txt", input("g.txt", "plain")};
    if (c.quiet) args.push_back("-q");
    ProgramResult p = pack(args);
    ASSERT_EQ(p.status, 0) << p.err;
    // With -q the whole of standard error must be empty, the closing line included. Without it
    // only the notes are compared, and they may not mention g.txt.
    EXPECT_EQ(c.quiet ? p.err : pack_notes(p),
              c.err.empty() ? "" : "tovra pack: f.txt: " + c.err + lost);
  }
}

// Members are compressed on several threads; the file is the same for any
// number of them, and every member verifies.
TEST_F(CliPack, SameFileForAnyNumberOfThreads) {
  struct Inputs {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
  };
  std::vector<Inputs> sets = {
      {"empty", {{"empty.txt", ""}}},
      {"one member", {{"one.txt", text_like(200000, 1)}}},
      {"many small", {}},
      // The threads run far past a slow member; the order stays.
      {"a large one before many small", {{"a.bin", text_like(900000, 4)}}},
      {"a few large",
       {{"text.txt", text_like(1500000, 2)},
        {"noise.bin", noise(1200000, 3)},
        {"zeros.bin", std::string(1100000, '\0')}}},
  };
  // This loop and the next fill sets 2 and 3 by index, so a set added in front of them in the list
  // must shift these numbers. Every third file here is noise, which mixes members that shrink with
  // members that do not.
  for (int i = 0; i < 120; ++i)
    sets[2].files.push_back({"s" + std::to_string(i) + ".dat",
                             i % 3 == 0 ? noise(100 + 23 * i, i) : text_like(100 + 29 * i, i)});
  for (int i = 0; i < 300; ++i)
    sets[3].files.push_back({"s" + std::to_string(i) + ".dat", text_like(200 + 7 * i, i)});
  const std::vector<std::vector<std::string>> methods = {
      {},
      {"--method", "stored"},
      {"--method", "sixpack"},
      {"--method", "rle1"},
      {"--method", "rle2"},
      {"--method", "auto"},
      {"--solid", "sixpack"},
      {"--solid", "rle1"},
      {"--solid", "rle2", "--method", "auto"},
  };
  for (const Inputs& set : sets) {
    // A fresh directory for each set, because -r packs everything in it. The outputs go to
    // programs_, so an archive never becomes one of its own inputs.
    TempDir dir;
    for (const auto& [name, content] : set.files) dir.write(name, content);
    for (const std::vector<std::string>& method : methods) {
      std::string how = method.empty() ? "default" : method[0] + " " + method[1];
      SCOPED_TRACE(std::string(set.what) + ", " + how);
      std::string files[2];
      // Packs the same directory twice with the same options, first with one thread and then with
      // eight, so that only the thread count differs.
      for (int k = 0; k < 2; ++k) {
        std::string out = programs_.path(k == 0 ? "j1.sfx" : "j8.sfx");
        std::vector<std::string> args = {"pack", out, "-r", dir.path(), "-j", k == 0 ? "1" : "8"};
        args.insert(args.end(), method.begin(), method.end());
        ProgramResult p = run_program(cli_program(), args, dir.path());
        ASSERT_EQ(p.status, 0) << p.err;
        files[k] = programs_.read(k == 0 ? "j1.sfx" : "j8.sfx");
      }
      // Compared as a plain condition: with EXPECT_EQ a difference would print both files, which
      // can be megabytes of binary data.
      EXPECT_TRUE(files[0] == files[1]);
      ProgramResult t =
          run_program(cli_program(), {"test", "-q", programs_.path("j8.sfx")}, dir.path());
      EXPECT_EQ(t.status, 0) << t.out << t.err;
      // With -q only the summary line is left, and it says "member" for a single one.
      EXPECT_EQ(t.out, std::to_string(set.files.size()) +
                           (set.files.size() == 1 ? " member" : " members") +
                           " tested, 0 failed\n");
    }
  }
}

// Standard output gets the file alone, the same bytes as a named output;
// the names pack changes are then told on standard error.
TEST_F(CliPack, StandardOutput) {
  input("longname.text", text_like(5000, 9));
  ASSERT_EQ(pack({output(), "longname.text"}).status, 0);
  ProgramResult p = pack({"-", "longname.text"});
  ASSERT_EQ(p.status, 0) << p.err;
  // The earlier run to a named output is the reference, so a single stray line on standard output
  // would break the equality.
  EXPECT_TRUE(p.out == programs_.read("out.sfx"));
  // The extension is cut to three letters. With a named output this line goes to standard output,
  // but here that carries the archive.
  EXPECT_EQ(pack_notes(p), "longname.text -> longname.tex\n");
}

// A write that fails (a file-size limit, a full disk) ends the run with the
// reason; nothing is left at the output, temporary or not.
TEST_F(CliPack, FailedWritesLeaveNothing) {
  input("big.bin", noise(200000, 11));
  input("small.txt", "s");
  ProgramOptions limited;
  // The noise is packed with "stored", so its 200000 bytes are sure to pass this limit part way
  // through the write.
  limited.file_size_limit = 100000;
  ProgramResult r =
      run_program(cli_program(), {"pack", output(), "small.txt", "big.bin", "--method", "stored"},
                  inputs_.path(), limited);
  EXPECT_EQ(r.status, 1);
  // By default a process that passes its file-size limit is killed by SIGXFSZ. A signal of 0 shows
  // that pack lived on to see the failed write, report it and clean up.
  EXPECT_EQ(r.signal, 0) << "a file-size limit arrives as a failed write";
  EXPECT_EQ(r.err, "tovra pack: " + output() + ": File too large\n");
  EXPECT_EQ(programs_.entries(), std::set<std::string>{});

  TempDir mount_point;
  // Declared after mount_point and so destroyed before it: the directory outlives the file system
  // mounted on it. Without the right to mount, the test is skipped here, after the first half has
  // been checked.
  SmallFileSystem fs(mount_point.path());
  if (!fs.mounted()) GTEST_SKIP() << fs.why_not();
  const std::string out = mount_point.path() + "/out.sfx";
  ProgramResult full =
      run_program(cli_program(), {"pack", out, "small.txt", "big.bin"}, inputs_.path());
  std::set<std::string> left = mount_point.entries();
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "tovra pack: " + out + ": No space left on device\n");
  EXPECT_EQ(left, std::set<std::string>{});
}

// Members are read as streams and kept in spools of bounded memory, whatever
// their size: a member of over 1 GiB, stored, and a large one whose encoded
// form is kept in a temporary file, under a limit of 64 MiB plus 8 MiB per
// thread of address space.
TEST_F(CliPack, MemoryStaysBoundedWhateverTheInputSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
  // One GiB plus an odd remainder, 1073754169 bytes, so the size is no multiple of a likely buffer
  // size.
  const int64_t big = (int64_t{1} << 30) + 12345;
  input("big.bin", "");
  // Extends the empty file to its full size without writing its content; the added part reads as
  // zeros.
  ASSERT_EQ(truncate(inputs_.path("big.bin").c_str(), big), 0);
  // 48 MiB that hardly shrink, so the encoded form stays too large to be held in memory under the
  // limit.
  input("noise.bin", noise(48 << 20, 5));
  struct Case {
    const char* method;
    const char* threads;
  };
  const Case cases[] = {{"stored", "4"}, {"rle1", "2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    ProgramOptions options;
    // Four threads get 96 MiB and two get 80 MiB, both far below the first member's size.
    // std::stoll makes the sum a long long, so the shift has room.
    options.address_space_limit = (64 + 8 * std::stoll(c.threads)) << 20;
    options.deadline_seconds = 240;
    ProgramResult p = run_program(
        cli_program(),
        {"pack", output(), "big.bin", "noise.bin", "--method", c.method, "-j", c.threads},
        inputs_.path(), options);
    ASSERT_EQ(p.status, 0) << p.err;
    ProgramResult t = run_program(cli_program(), {"test", output()}, inputs_.path());
    EXPECT_EQ(t.status, 0) << t.out << t.err;
    EXPECT_EQ(t.out, "ok     big.bin\nok     noise.bin\n2 members tested, 0 failed\n");
    // No temporary is left beside the output.
    EXPECT_EQ(programs_.entries(), std::set<std::string>{"out.sfx"});
    // The stored case leaves more than 1 GiB behind. Removing it frees the space and lets the next
    // case start without an existing output.
    std::remove(output().c_str());
  }
}

}  // namespace

namespace {

// What stands at OUTPUT before pack runs.
enum class Before { kText, kEmpty, kLinkToText, kSelfExtracting, kArchiveAlone };

// The name also becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
struct ExistingCase {
  const char* name;
  Before before;
  bool force;
  bool replaced;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the struct's own
// namespace. Without it, a failure would show the parameter as raw bytes.
void PrintTo(const ExistingCase& c, std::ostream* out) { *out << c.name; }

class CliPackOver : public CliPack, public ::testing::WithParamInterface<ExistingCase> {};

// A file that is not a TOVRA file is never replaced unless --force says so:
// `tovra pack notes.txt todo.txt` (the output's name forgotten) must not turn
// notes.txt into an archive.
TEST_P(CliPackOver, ReplacesOnlyATovraFileUnlessForced) {
  const ExistingCase& c = GetParam();
  input("todo.txt", "todo");
  std::string old;
  switch (c.before) {
    case Before::kText:
      old = "my notes\n";
      break;
    // `old` stays empty: a file of no bytes is not a TOVRA file either, and is refused like text.
    case Before::kEmpty:
      break;
    case Before::kLinkToText:
      old = "linked notes\n";
      break;
    case Before::kSelfExtracting:
    case Before::kArchiveAlone: {
      // Here pack itself makes the existing file. It needs no --force, as notes.txt does not exist
      // yet.
      std::vector<std::string> args = {"notes.txt", input("old.txt", "old")};
      if (c.before == Before::kArchiveAlone) args.push_back("--archive-only");
      ASSERT_EQ(pack(args).status, 0);
      old = inputs_.read("notes.txt");
      break;
    }
  }
  if (c.before == Before::kLinkToText) {
    input("target.txt", old);
    // The target is a bare name, which resolves in the directory that holds the link.
    ASSERT_EQ(symlink("target.txt", inputs_.path("notes.txt").c_str()), 0);
  } else if (c.before != Before::kSelfExtracting && c.before != Before::kArchiveAlone) {
    input("notes.txt", old);
  }
  // Taken after the setup and before the run under test, so that after a refusal a temporary file
  // left behind would show up as an extra entry.
  std::set<std::string> entries = inputs_.entries();
  std::vector<std::string> args = {"notes.txt", "todo.txt"};
  if (c.force) args.push_back("--force");
  ProgramResult p = pack(args);
  if (!c.replaced) {
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.err,
              "tovra pack: notes.txt: exists and is not a TOVRA file; give another name, or "
              "--force to replace it\n");
    EXPECT_EQ(inputs_.read("notes.txt"), old);
    EXPECT_EQ(inputs_.entries(), entries);
    return;
  }
  ASSERT_EQ(p.status, 0) << p.err;
  ProgramResult t = run_program(cli_program(), {"test", "notes.txt"}, inputs_.path());
  EXPECT_EQ(t.out, "ok     todo.txt\n1 member tested, 0 failed\n");
  if (c.before == Before::kLinkToText) {
    EXPECT_EQ(inputs_.read("target.txt"), old) << "the link is replaced, never followed";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Existing, CliPackOver,
    ::testing::Values(ExistingCase{"Text", Before::kText, false, false},
                      ExistingCase{"Empty", Before::kEmpty, false, false},
                      ExistingCase{"LinkToText", Before::kLinkToText, false, false},
                      ExistingCase{"SelfExtracting", Before::kSelfExtracting, false, true},
                      ExistingCase{"ArchiveAlone", Before::kArchiveAlone, false, true},
                      ExistingCase{"TextForced", Before::kText, true, true},
                      ExistingCase{"LinkToTextForced", Before::kLinkToText, true, true}),
    [](const ::testing::TestParamInfo<ExistingCase>& row) { return std::string(row.param.name); });

}  // namespace

namespace {

struct CommentCase {
  const char* name;
  const char* path;  // the comment file; empty: a file of `size` bytes
  size_t size;
  bool taken;
};

void PrintTo(const CommentCase& c, std::ostream* out) { *out << c.name; }

class CliPackComment : public CliPack, public ::testing::WithParamInterface<CommentCase> {};

// A comment is text the program prints before it extracts: at most 16 MiB,
// and no more than one byte past that is read, whatever the file.
TEST_P(CliPackComment, IsAtMost16MiB) {
  const CommentCase& c = GetParam();
  std::string path = c.path;
  // An empty path in the row means that the test makes the file, exactly c.size bytes long.
  if (path.empty()) path = input("comment.txt", std::string(c.size, 'c'));
  ProgramResult p = pack({output(), input("a.txt", "a"), "--comment-file", path, "-q"});
  if (c.taken) {
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.err, "") << "-q: not even the closing line";
    return;
  }
  EXPECT_EQ(p.status, 1);
  EXPECT_EQ(p.err, "tovra pack: " + path + ": a comment of at most 16 MiB\n");
  // The refusal comes before anything is left at the output, so no partial file or temporary
  // remains.
  EXPECT_EQ(programs_.entries(), std::set<std::string>{});
}

// The limit is 16777216 bytes: exactly that many are taken and one more is refused. /dev/zero
// never ends, so its test can finish only if reading stops soon after the limit.
INSTANTIATE_TEST_SUITE_P(
    Comments, CliPackComment,
    ::testing::Values(CommentCase{"Largest", "", size_t{16} << 20, true},
                      CommentCase{"OneByteMore", "", (size_t{16} << 20) + 1, false},
                      CommentCase{"EndlessDevice", "/dev/zero", 0, false}),
    [](const ::testing::TestParamInfo<CommentCase>& row) { return std::string(row.param.name); });

}  // namespace

namespace {

// On a tree of many executable files the note is one line with the count;
// -v names each file first.
TEST_F(CliPack, PermissionNoteOncePerRun) {
  for (const char* name : {"run.sh", "build.sh", "keys.txt"}) {
    std::string path = input(name, name);
    // Sets two executable files and one private one, so the count of 3 below covers both kinds.
    // plain.txt is left out of it.
    ASSERT_EQ(chmod(path.c_str(), std::string(name) == "keys.txt" ? 0600 : 0755), 0);
  }
  input("plain.txt", "plain");
  const std::string note =
      "tovra pack: 3 files are executable or private, but the format keeps no permissions and "
      "no dates: they extract with default permissions, dated when they are extracted";
  ProgramResult p = pack({output(), "run.sh", "build.sh", "keys.txt", "plain.txt"});
  ASSERT_EQ(p.status, 0) << p.err;
  // The hint at -v belongs only to the short form. With -v the files come first, in the order of
  // the arguments, and the same sentence ends without it.
  EXPECT_EQ(pack_notes(p), note + " (-v lists them)\n");
  p = pack({output(), "run.sh", "build.sh", "keys.txt", "plain.txt", "-v"});
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(pack_notes(p),
            "tovra pack: run.sh: executable (0755)\n"
            "tovra pack: build.sh: executable (0755)\n"
            "tovra pack: keys.txt: private (0600)\n" +
                note + "\n");
}

// A pack that writes ends with one line on standard error: the output, the
// members, the archive's size (the program in front not counted, so that the
// line is the same whatever program is there), the files' size and how far
// they were compressed, and the program's platform; -q leaves it out.
TEST_F(CliPack, ClosingLineSaysWhatWasWritten) {
  input("a.txt", std::string(1000, 'a'));
  input("b.txt", std::string(3000, 'b'));
  // Stored: 36 + 2 * 124 + 4000 = 4284 bytes of archive, a body of 4248.
  ProgramResult p = pack({output(), "a.txt", "b.txt", "--archive-only", "--method", "stored"});
  ASSERT_EQ(p.status, 0) << p.err;
  // 4284 bytes are 4.18 KiB and 4000 are 3.91 KiB. The percentage compares the body with the
  // files, 4248 / 4000, and passes 100 because stored members still carry their headers.
  EXPECT_EQ(p.err, "tovra pack: wrote " + output() +
                       ": 2 members in 4.2 KiB (files 3.9 KiB, compressed to 106%), an archive "
                       "alone\n");
  p = pack({"-", "a.txt", "--archive-only", "--method", "stored"});
  ASSERT_EQ(p.status, 0) << p.err;
  // One member makes 36 + 124 + 1000 = 1160 bytes, or 1.1 KiB, and 1124 / 1000 gives 112%. Sizes
  // below 1024 are shown in bytes, hence 1000 B.
  EXPECT_EQ(pack_closing_line(p),
            "tovra pack: wrote standard output: 1 member in 1.1 KiB (files 1000 B, compressed to "
            "112%), an archive alone");
  input("empty.txt", "");
  p = pack({output(), "empty.txt"});
  ASSERT_EQ(p.status, 0) << p.err;
#if defined(__linux__) && defined(__x86_64__)
  // An empty member leaves 36 + 124 = 160 bytes, without the program in front. No percentage
  // appears, as there is no content to compare with.
  EXPECT_EQ(pack_closing_line(p),
            "tovra pack: wrote " + output() + ": 1 member in 160 B (files 0 B), " + sfx_target());
#endif
  p = pack({output(), "a.txt", "-q"});
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.err, "");
}

}  // namespace
