// `tovra list`, `test`, `extract` and `info` run as a user would, on archives
// made by the writer: old-style self-extracting files, damaged members and
// bodies, hostile names, and the decoders' fatal conditions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "methods/method_table.h"
#include "methods/sixpack/encoder.h"
#include "support/bit_writer.h"
#include "support/fault_members.h"
#include "support/sfx_fixture.h"

namespace {

// Runs the command-line program on archives built from member records, then compares its exit
// status, its output streams and the files it leaves with what each test expects. Records become
// an ArchiveLayout through plain_archive, which a test may alter to create damage; make_sfx then
// writes it under programs_ and returns the path handed to cli(). Commands run inside work_, so
// relative outputs land there, where files() and work_.read() see them. Several commands in one
// test share that directory, so tests remove or rewrite files between rounds: extract keeps an
// existing file unless told to overwrite.
std::string text_of(int lines, const std::string& word) {
  std::string t;
  for (int i = 0; i < lines; ++i) t += word + " line " + std::to_string(i % 17) + "\n";
  return t;
}

// The stream and the plain content both go into the record, so the listing and the checks have
// something to compare the decoded bytes with.
MemberRecord rle_member(const std::string& name, const std::string& content) {
  return encoded_member(name, kMethodEscapeByteRle, encoded(kMethodEscapeByteRle, content),
                        content);
}

// A method-0 member whose stream ends before its end symbol: its stored bytes
// check out, the decoder would end the program's run.
MemberRecord cut_sixpack_member(const std::string& name, const std::string& content) {
  MemberRecord m = sixpack_member(name, content);
  // Only the stream is halved; the rest of the record still describes the whole content.
  m.stored.resize(m.stored.size() / 2);
  return m;
}

// A method-3 member whose window would need 2^16 bytes: a 16-bit size of 0,
// memory refused, the program's run would end.
MemberRecord huge_window_member(const std::string& name) {
  BitWriter w;
  // The first field, 10, is the length of the content given below. The 16 in the second leads to 1
  // << 16 = 65536, whose low 16 bits are 0. Nothing follows these 48 bits, as the run is expected
  // to fail before it needs any coded data.
  w.put(10, 32).put(16, 8).put(4, 8);  // N, P, L
  return encoded_member(name, kMethodWindow, w.bytes(), "0123456789");
}

// Adds two shorthands to the shared fixture, so that a test names only its arguments and members.
class CliRead : public SfxTest {
 protected:
  // The working directory is work_.path(), so a bare name such as "in.txt" in the arguments means
  // a file there.
  ProgramResult cli(const std::vector<std::string>& args, ProgramOptions options = {}) {
    return run_program(cli_program(), args, work_.path(), options);
  }
  // Returns the path of the archive, not its bytes. No file name is given, so it is written as
  // test.sfx in programs_.
  std::string archive(const std::vector<MemberRecord>& members, const std::string& comment = "") {
    return make_sfx(plain_archive(members, comment));
  }
};

// The bad member stands between two good ones: the line for c.txt shows that the program outlives
// a condition that would end the decoder's own run. TMPDIR points at a directory of the test's
// own, so anything left behind there is noticed at the end of the round.
TEST_F(CliRead, FatalDecoderConditionsFailOneMemberAndLeaveNothing) {
  TempDir scratch;
  ProgramOptions options;
  options.environment = {"TMPDIR=" + scratch.path()};
  const std::string a = text_of(50, "alpha"), c = text_of(80, "gamma");
  for (const MemberRecord& bad :
       {cut_sixpack_member("b.txt", text_of(300, "beta")), huge_window_member("b.txt")}) {
    SCOPED_TRACE(bad.method);
    std::string sfx = archive({sixpack_member("a.txt", a), bad, sixpack_member("c.txt", c)});
    // On standard input the archive is spooled into TMPDIR first.
    ProgramOptions piped = options;
    // Must follow archive(), which has just written this round's test.sfx; the same bytes then go
    // in through standard input.
    piped.input = programs_.read("test.sfx");
    ProgramResult test = cli({"test", "-"}, piped);
    EXPECT_EQ(test.status, 1);
    // The halved SIXPACK stream runs out of input, while the window member is refused its memory.
    // The two rounds differ only in this text.
    std::string reason = bad.method == kMethodSixpack ? "UNEXPECTED END OF FILE" : "Out of memory";
    EXPECT_EQ(test.out, "ok     a.txt\nFAILED b.txt: damaged stream: " + reason +
                            "\nok     c.txt\n3 members tested, 1 failed\n");
    // Listing does not judge the members' content, so the same archive that fails `test` lists
    // with status 0.
    ProgramResult list = cli({"list", sfx}, options);
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("a.txt\n"), std::string::npos);
    EXPECT_NE(list.out.find("b.txt\n"), std::string::npos);
    EXPECT_NE(list.out.find("c.txt\n3 members"), std::string::npos);
    EXPECT_EQ(list.out.find("\r["), std::string::npos) << "a decoder's progress mark leaked";
    ProgramResult extract = cli({"extract", sfx}, options);
    EXPECT_EQ(extract.status, 1);
    EXPECT_EQ(extract.out, "extracted a.txt\nextracted c.txt\n");
    EXPECT_EQ(extract.err, "tovra extract: " + sfx + ": b.txt: damaged stream: " + reason + "\n");
    // The failed member must leave neither b.txt nor a partly written file under another name.
    EXPECT_EQ(files(), (std::set<std::string>{"a.txt", "c.txt"}));
    EXPECT_EQ(work_.read("c.txt"), c);
    EXPECT_TRUE(scratch.entries().empty());
    // The next round extracts a.txt and c.txt again. Left in place, they would be reported as kept
    // and the expected output would not match.
    for (const std::string& f : files()) remove(work_.path(f).c_str());
  }
}

// A member that decodes to more than 1 GiB: the CLI streams it through the
// checksum sink in bounded memory.
TEST_F(CliRead, MemoryStaysBoundedWhateverAMemberDecodesTo) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
  ProgramOptions options;
  // 256 << 20 is 268,435,456 bytes, a quarter of the 1,073,754,169 the member decodes to. Holding
  // the whole content in memory would therefore fail.
  options.address_space_limit = 256L << 20;
  ProgramResult r = cli(
      {"test", "-j", "1", archive({large_window_member("big.bin", (1u << 30) + 12345)})}, options);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "ok     big.bin\n1 member tested, 0 failed\n");
}

// A solid body that decodes to 100,000 empty records from a stream of 100 KB:
// the JSON listing is written as the records are read, in bounded memory.
TEST_F(CliRead, JsonListingOfADecompressionBombStaysBounded) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
  constexpr uint32_t kRecords = 100000;
  // Starts from a layout without members, then swaps in a body of its own: a stream that decodes
  // to zeros, which the reader takes as one blank member header after another.
  ArchiveLayout layout = plain_archive({});
  layout.flags = kFlagSolid;
  // Has to name the method the body's stream is encoded with, since the reader decodes the whole
  // body by it before it sees a single record.
  layout.solid_method = kMethodWindow;
  // The decoded length is an exact multiple of the header size, so the last record ends with the
  // body and none is cut short.
  layout.body = zeros_member("zeros", kRecords * kMemberHeaderSize).stored;
  std::string sfx = make_sfx(layout);
  ProgramOptions options;
  options.address_space_limit = 256L << 20;
  ProgramResult r = cli({"list", "--json", "-j", "1", sfx}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  // The false turns exceptions off: bad JSON gives a discarded value, which the next line reports,
  // instead of an exception.
  nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
  // Stops before the document is indexed. The message shows just the last 300 characters, because
  // the listing is huge and a cut would show at its end; the condition keeps the subtraction from
  // wrapping on shorter output.
  ASSERT_FALSE(doc.is_discarded()) << r.out.substr(r.out.size() > 300 ? r.out.size() - 300 : 0);
  EXPECT_EQ(doc["member_count"], kRecords);
  // The count is a field of its own in the output, so the array's length is compared separately.
  EXPECT_EQ(doc["members"].size(), kRecords);
  // Each empty SIXPACK stream fails its test.
  ProgramResult tested = cli({"list", "--json", "--test", "-j", "1", sfx}, options);
  EXPECT_EQ(tested.status, 1) << tested.err;
  // Members that fail their test make the status 1 but are not damage of the archive: the damage
  // and solid body fields stay null and the body checksum holds.
  const std::string end =
      "\"member_count\": 100000,\n  \"cut_short_count\": 0,\n  \"unmatched_patterns\": 0,\n  "
      "\"damage\": null,\n  \"solid_body_error\": null,\n  \"body_checksum_ok\": true\n}\n";
  // Takes as many characters as `end` has, or the whole output if that is shorter. Without the
  // min, size() - end.size() would wrap round on short output and substr would throw.
  EXPECT_EQ(tested.out.substr(tested.out.size() - std::min(tested.out.size(), end.size())), end);
}

// An archive without members: an empty array.
TEST_F(CliRead, JsonListingOfNoMembers) {
  ProgramResult r = cli({"list", "--json", archive({})});
  // Listing an empty archive succeeds, whereas `test` on one gives status 1, as ExitCodes shows.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"members\": [],\n  \"member_count\": 0,"), std::string::npos) << r.out;
  EXPECT_TRUE(nlohmann::json::parse(r.out)["members"].empty());
}

// A foreign program in front, longer than the scan start: old self-extracting
// files from DOS and Windows, and an archive written alone.
TEST_F(CliRead, OldSelfExtractingFilesAndArchivesAlone) {
  // 20,000 zero bytes behind the two signature letters are enough to be recognised as a DOS
  // program; the size returns in the expected text of `info`.
  Bytes mz(20000, 0);
  mz[0] = 'M', mz[1] = 'Z';
  // Copied after the signature is set, because a PE file also begins with MZ. In the plain MZ file
  // the word at 0x3C stays 0, so it points to no PE header.
  Bytes pe = mz;
  // In a PE file, offset 0x3C holds the position of the PE header, here 0x80. The header written
  // there starts with four signature bytes, followed by the machine word, low byte first.
  write_u32le(pe.data() + 0x3C, 0x80);
  memcpy(pe.data() + 0x80, "PE\0\0\x4c\x01", 6);  // machine 0x14C: i386
  Bytes body =
      build_archive(plain_archive({sixpack_member("a.txt", "old file\n")}, "From DOS\r\n"));
  // `where` is looked for in the listing, `front` in the line of `info` that describes the front
  // part.
  struct Case {
    std::string name;
    Bytes file;
    std::string where, front;
  };
  const Case cases[] = {
      {"mz", build_sfx(mz, body), "(a self-extracting file with a DOS (MZ) program)",
       "a DOS (MZ) program, 20000 bytes"},
      {"pe", build_sfx(pe, body), "with a PE (Windows) program for i386)",
       "a PE (Windows) program for i386, 20000 bytes"},
      {"elf", build_sfx(sfx_bytes(), body), "(a self-extracting file for " + sfx_target() + ")",
       "(" + sfx_target() + "), " + std::to_string(sfx_bytes().size()) + " bytes"},
      {"alone", body, "offset 0", "nothing: an archive written alone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    programs_.write(c.name, c.file);
    std::string path = programs_.path(c.name);
    ProgramResult list = cli({"list", path});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find(c.where), std::string::npos) << list.out;
    // The carriage return of the DOS line end is shown as the two characters \r, and the line feed
    // ends the line.
    EXPECT_NE(list.out.find("Comment:\n  From DOS\\r\n"), std::string::npos) << list.out;
    ProgramResult info = cli({"info", path});
    size_t front = info.out.find("Front part:     ");
    ASSERT_NE(front, std::string::npos) << info.out;
    // Cuts out the one line from its label up to the line feed, so a match elsewhere in the output
    // cannot satisfy the check below.
    std::string front_line = info.out.substr(front, info.out.find('\n', front) - front);
    EXPECT_NE(front_line.find(c.front), std::string::npos) << front_line;
    EXPECT_EQ(cli({"test", path}).status, 0);
    EXPECT_EQ(cli({"extract", "-o", path}).status, 0);
    EXPECT_EQ(work_.read("a.txt"), "old file\n");
    // Each round must create a.txt anew; a leftover would let the read above pass even if a later
    // round wrote nothing.
    remove(work_.path("a.txt").c_str());
  }
}

// The cases show the scheme: 0 when all went well, 1 when a member or the body fails or there is
// nothing to test, 2 when the file cannot be read as an archive, 3 when the command line is wrong.
TEST_F(CliRead, ExitCodes) {
  ArchiveLayout wrong_version = plain_archive({stored_member("a.txt", "a")});
  wrong_version.version = 4;
  MemberRecord damaged = stored_member("b.txt", "b");
  damaged.stored_checksum = 7;
  ArchiveLayout bad_member = plain_archive({stored_member("a.txt", "a"), damaged});
  Bytes cut = build_sfx(sfx_bytes(), build_archive(plain_archive({})));
  // Keeps the whole front program and the first 20 bytes of the archive, so the archive is still
  // found but cannot be read to its end.
  cut.resize(sfx_bytes().size() + 20);
  programs_.write("cut.sfx", cut);
  programs_.write("plain.txt", "no archive here");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // a part of standard error; when empty, standard error stays empty
  };
  // The whole table is built before the first command runs, so each archive gets a file name of
  // its own; under one shared name the last would replace the others.
  const Case cases[] = {
      {{"test", make_sfx(build_archive(plain_archive({stored_member("a.txt", "a")})), "good")},
       0,
       ""},
      {{"test", make_sfx(build_archive(bad_member), "bad")}, 1, ""},
      {{"test", programs_.path("plain.txt")}, 2, "plain.txt: holds no TOVRA archive"},
      {{"list", programs_.path("cut.sfx")}, 2, "cut short or damaged"},
      {{"list", make_sfx(build_archive(wrong_version), "v4")},
       2,
       "archive version 4, only version 3 is read"},
      {{"list", programs_.path("absent")}, 2, "absent: No such file or directory"},
      {{"list", programs_.path()}, 2, "Is a directory"},
      {{"test", make_sfx(build_archive(plain_archive({})), "empty")}, 1, "no members found"},
      {{"list", "--frobnicate", "x"},
       3,
       "tovra list: unknown option '--frobnicate'\nTry 'tovra list --help'.\n"},
      {{"extract"}, 3, "tovra extract: FILE is missing\nTry 'tovra extract --help'.\n"},
      {{"bogus"}, 3, "tovra: no command 'bogus' (commands: "},
      {{"decode", "nine", "a", "b"}, 3, "unknown method 'nine'"},
  };
  for (const Case& c : cases) {
    // `extract` alone has no second argument, so args[1] is read only when there is one.
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    ProgramResult r = cli(c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // Status 2 comes with exactly one line of message, in contrast to the usage errors, which add
    // a line pointing to --help.
    if (c.status == 2) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line";
    }
  }
}

TEST_F(CliRead, JsonListingParsesBack) {
  // A name without a dot and no check of its stored bytes: this one record gives the false values
  // checked for the third member below.
  MemberRecord nodot = stored_member("README", "r");
  nodot.check_stored = 0;
  std::string sfx = archive({sixpack_member("C:\\DOCS\\longname.html", text_of(20, "x")),
                             rle_member("caf\x82.txt", "rle rle rle rle"), nodot},
                            "Hi\n");
  ProgramResult r = cli({"list", "--json", "--test", sfx});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json doc = nlohmann::json::parse(r.out);
  // The archive starts right behind the front program, so its offset equals that program's size.
  EXPECT_EQ(doc["archive"]["offset"], sfx_bytes().size());
  EXPECT_TRUE(doc["archive"]["self_extracting"].get<bool>());
  EXPECT_EQ(doc["archive"]["comment"], "Hi\n");
  EXPECT_EQ(doc["member_count"], 3);
  const nlohmann::json& m = doc["members"];
  ASSERT_EQ(m.size(), 3u);
  // The name to extract as loses its directories and keeps three letters of the extension: html
  // becomes htm. The stored name is reported beside it unchanged.
  EXPECT_EQ(m[0]["name"], "longname.htm");
  EXPECT_EQ(m[0]["stored_name"], "C:\\DOCS\\longname.html");
  EXPECT_EQ(m[0]["method"]["name"], "sixpack");
  EXPECT_EQ(m[0]["method"]["tag"], "-SIXPACK-");
  EXPECT_EQ(m[0]["test"]["decoded_size"], text_of(20, "x").size());
  EXPECT_TRUE(m[0]["test"]["ok"].get<bool>());
  EXPECT_EQ(m[1]["name"], "caf\u00e9.txt");  // code page 437
  // The raw bytes in hexadecimal: 63 61 66 is "caf", 82 the byte decoded above, 2e 74 78 74 is
  // ".txt". They keep what the decoded name no longer shows.
  EXPECT_EQ(m[1]["name_hex"], "636166822e747874");
  EXPECT_EQ(m[2]["method"]["name"], "stored");
  EXPECT_FALSE(m[2]["program_extracts"].get<bool>());
  EXPECT_FALSE(m[2]["check_stored"].get<bool>());
  EXPECT_TRUE(doc["damage"].is_null());
  EXPECT_TRUE(doc["body_checksum_ok"].get<bool>());
}

// What no listing may turn into another thing: an archive path that is no
// UTF-8 still gives a JSON document, and a compressed member whose method
// word is -1 is no stored member.
TEST_F(CliRead, ListingsOfOddPathsAndMethodWords) {
  MemberRecord minus_one = stored_member("m.bin", "abc");
  // The low 16 bits, all set, read as a signed word give -1. The upper half stays 0, so the value
  // is not -1 when taken as 32 bits.
  minus_one.method = 0x0000FFFF;
  const std::string odd = make_sfx(build_archive(plain_archive({minus_one})), "arch\xff.exe");
  ProgramResult r = cli({"list", "--json", odd});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json doc = nlohmann::json::parse(r.out);
  // Code page 437, as names are.
  EXPECT_EQ(doc["file"], odd.substr(0, odd.size() - 9) + "arch\u00a0.exe");
  EXPECT_EQ(doc["members"][0]["method"]["number"], -1);
  EXPECT_TRUE(doc["members"][0]["method"]["name"].is_null());
  ProgramResult table = cli({"list", odd});
  EXPECT_NE(table.out.find("unknown(-1)"), std::string::npos) << table.out;
  // A stored member would show its method as this word in the table.
  EXPECT_EQ(table.out.find("stored "), std::string::npos) << table.out;
}

// Names from an archive never reach a terminal raw.
TEST_F(CliRead, NamesAreDecodedAndEscaped) {
  // One stored name can have two results: listings escape control characters, while the file on
  // disk gets the real ones.
  struct Case {
    std::string stored;
    std::string shown;    // in listings
    std::string on_disk;  // what extract writes
  };
  // A backslash separates directories, so only the part behind it remains. Bytes that form valid
  // UTF-8 are kept; otherwise the name is read as code page 437, where 0x82 is e acute.
  const Case cases[] = {
      {"esc\x1b[1m.txt", "esc\\x1b[1m.txt", "esc\x1b[1m.txt"},
      {"nl\nx.txt", "nl\\nx.txt", "nl\nx.txt"},
      {"back\\sl.txt", "sl.txt", "sl.txt"},
      {"caf\x82.txt", "caf\u00e9.txt", "caf\u00e9.txt"},
      {"\xe6\x97\xa5.txt", "\xe6\x97\xa5.txt", "\xe6\x97\xa5.txt"},  // valid UTF-8 stays
      {"bad\xff.txt", "bad\u00a0.txt", "bad\u00a0.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    std::string sfx = archive({stored_member(c.stored, "content")});
    ProgramResult list = cli({"list", sfx});
    // The two sevens are the stored and the decoded size of "content", equal because the member is
    // not compressed.
    EXPECT_NE(list.out.find("stored                    7           7  " + c.shown),
              std::string::npos)
        << list.out;
    EXPECT_EQ(list.out.find("\x1b"), std::string::npos);
    ProgramResult names = cli({"list", "-1", sfx});
    EXPECT_EQ(names.out, c.shown + "\n");
    ProgramResult raw = cli({"list", "-0", sfx});
    // -0 gives the name as it is on disk, unescaped, and ends it with a zero byte. A file name
    // cannot contain that byte, so even the name with a line feed stays in one piece.
    EXPECT_EQ(raw.out, c.on_disk + std::string(1, '\0'));
    ProgramResult ex = cli({"extract", "-q", sfx});
    EXPECT_EQ(ex.status, 0) << ex.err;
    EXPECT_EQ(work_.read(c.on_disk), "content");
    remove(work_.path(c.on_disk).c_str());
  }
}

TEST_F(CliRead, NameEncodingsAndLowerCase) {
  // Code page 437: 0x82 is e acute, 0x90 capital E acute.
  std::string sfx = archive({stored_member("README.TXT", "r"), stored_member("caf\x82.TXT", "c"),
                             stored_member("Mixed.Txt", "m"), stored_member("\x90T\x90.TXT", "e")});
  struct Case {
    std::vector<std::string> options;
    std::set<std::string> files;
  };
  const Case cases[] = {
      {{}, {"README.TXT", "caf\u00e9.TXT", "Mixed.Txt", "\u00c9T\u00c9.TXT"}},
      {{"--lowercase"}, {"readme.txt", "caf\u00e9.TXT", "Mixed.Txt", "\u00e9t\u00e9.txt"}},
      {{"--names", "raw"}, {"README.TXT", "caf\x82.TXT", "Mixed.Txt", "\x90T\x90.TXT"}},
      {{"--names", "utf8"}, {"README.TXT", "caf\uFFFD.TXT", "Mixed.Txt", "\uFFFDT\uFFFD.TXT"}},
      {{"--names", "cp437", "--lowercase"},
       {"readme.txt", "caf\u00e9.TXT", "Mixed.Txt", "\u00e9t\u00e9.txt"}},
  };
  for (const Case& c : cases) {
    // A new directory for each case, as the names overlap and entries() is compared as a whole.
    TempDir into;
    std::vector<std::string> args = {"extract", "-q", "-d", into.path(), sfx};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ProgramResult r = cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(into.entries(), c.files);
  }
}

// Without a terminal nothing is replaced, whatever standard input holds.
TEST_F(CliRead, WithoutATerminalExistingFilesAreKept) {
  std::string sfx = archive({stored_member("a.txt", "new a"), stored_member("b.txt", "new b"),
                             stored_member("c.txt", "new c")});
  // The second input would answer yes to any question. Getting the same result as with empty input
  // shows that it is not taken as consent.
  for (const std::string& input : {std::string(), std::string("yyyyyy\n")}) {
    SCOPED_TRACE("input '" + input + "'");
    work_.write("a.txt", "old a");
    work_.write("c.txt", "old c");
    ProgramOptions options;
    options.input = input;
    ProgramResult r = cli({"extract", sfx}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "kept a.txt (it exists)\nextracted b.txt\nkept c.txt (it exists)\n");
    EXPECT_NE(r.err.find("2 existing files kept; -o overwrites existing files"), std::string::npos);
    EXPECT_EQ(work_.read("a.txt"), "old a");
    EXPECT_EQ(work_.read("b.txt"), "new b");
    EXPECT_EQ(work_.read("c.txt"), "old c");
    // a.txt and c.txt are rewritten at the top of each round, but b.txt must be absent again to be
    // reported as extracted.
    remove(work_.path("b.txt").c_str());
  }
  ProgramResult o = cli({"extract", "-o", sfx});
  EXPECT_EQ(o.out, "extracted a.txt\nextracted b.txt\nextracted c.txt\n");
  EXPECT_EQ(work_.read("a.txt"), "new a");
  work_.write("a.txt", "old a");
  // All three files exist after the -o run, so all are kept. The choice was explicit this time,
  // hence no hint about -o on standard error.
  ProgramResult n = cli({"extract", "-n", sfx});
  EXPECT_EQ(n.out, "kept a.txt (it exists)\nkept b.txt (it exists)\nkept c.txt (it exists)\n");
  EXPECT_EQ(n.err, "");
  EXPECT_EQ(work_.read("a.txt"), "old a");
}

// A damaged member never hides the good ones, and leaves nothing of itself.
TEST_F(CliRead, DamagedMembersAndBodies) {
  MemberRecord bad = sixpack_member("bad.txt", text_of(40, "bad"));
  bad.content_checksum = 1;  // the stored bytes check out, the content not
  MemberRecord cut = stored_member("cut.txt", "");
  // The header announces 100 bytes and none follow. It has to be the last member of its body, or
  // the records behind it would be read as its data.
  cut.stored_size = 100;
  ArchiveLayout layout =
      plain_archive({stored_member("a.txt", "A"), bad, stored_member("b.txt", "B")});
  std::string sfx = make_sfx(layout);
  ProgramResult r = cli({"extract", sfx});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "extracted a.txt\nextracted b.txt\n");
  EXPECT_EQ(r.err, "tovra extract: " + sfx + ": bad.txt: the content checksum does not match\n");
  EXPECT_EQ(files(), (std::set<std::string>{"a.txt", "b.txt"}));

  // A body whose checksum fails: members with checks of their own still come
  // out; one without any is left unless --force.
  MemberRecord unchecked = stored_member("free.txt", "F");
  unchecked.check_stored = 0;
  // Replaces the body but keeps the rest of the layout. c.txt has checks of its own to vouch for
  // it; free.txt has only the body checksum, which the next line spoils.
  layout.body = build_library({stored_member("c.txt", "C"), unchecked});
  layout.body_checksum = 12345;
  std::string damaged = make_sfx(layout);
  TempDir into;
  r = cli({"extract", "-d", into.path(), damaged});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the body checksum does not match"), std::string::npos);
  EXPECT_EQ(r.out, "extracted c.txt\n");
  EXPECT_NE(r.err.find("\ntovra extract: " + damaged +
                       ": free.txt: skipped: it has no checksum of its own and the body checksum "
                       "does not match\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(into.entries(), std::set<std::string>{"c.txt"});
  // c.txt is still there from the run before, so -o is needed as well. --force brings out free.txt
  // but does not hide the damage: the status stays 1.
  r = cli({"extract", "-o", "--force", "-d", into.path(), damaged});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(into.entries(), (std::set<std::string>{"c.txt", "free.txt"}));
  r = cli({"test", damaged});
  EXPECT_EQ(r.status, 1);
  // The one failure counted is the body's; both members are reported as ok.
  EXPECT_EQ(r.out,
            "FAILED (body): the body checksum does not match\nok     c.txt\nok     free.txt\n"
            "2 members tested, 1 failed\n");

  layout.body = build_library({stored_member("a.txt", "A"), cut});
  // Drops the wrong checksum set earlier, so that the cut member is the only fault and no line
  // about the body appears.
  layout.body_checksum.reset();
  r = cli({"test", make_sfx(layout)});
  EXPECT_EQ(r.out,
            "ok     a.txt\nFAILED cut.txt: its data are cut short (0 of 100 bytes)\n"
            "2 members tested, 1 failed\n");
}

TEST_F(CliRead, StandardOutputHoldsTheMembersAlone) {
  const std::string a = text_of(30, "first"), b = text_of(500, "second");
  // The length 3 is needed because the content begins with a zero byte; made from the bare
  // literal, the string would be empty.
  std::string sfx = archive({sixpack_member("a.txt", a), rle_member("b.txt", b),
                             stored_member("c.bin", std::string("\0\1\2", 3))});
  ProgramResult r = cli({"extract", "-c", sfx});
  EXPECT_EQ(r.status, 0) << r.err;
  // Contents follow one another in archive order, with no "extracted" lines between them that
  // would spoil a pipe.
  EXPECT_EQ(r.out, a + b + std::string("\0\1\2", 3));
  EXPECT_TRUE(files().empty());
  r = cli({"extract", "-c", sfx, "b.*"});
  EXPECT_EQ(r.out, b);
}

TEST_F(CliRead, PatternsAndExcludes) {
  std::string sfx = archive({stored_member("readme.txt", "1"), stored_member("ld.so.conf", "2"),
                             stored_member("NOTES.TXT", "3"), stored_member("data.bin", "4"),
                             stored_member("C:\\DIR\\longname.html", "5")});
  struct Case {
    std::vector<std::string> args;
    std::string tested;  // names, in order
  };
  // A pattern matches if it fits either the stored name or the name to extract as, without regard
  // to case: *.txt finds NOTES.TXT. Excludes win over includes, and with no pattern all members
  // are candidates.
  const Case cases[] = {
      {{}, "readme.txt ld.so.con NOTES.TXT data.bin longname.htm"},
      {{"*.txt"}, "readme.txt NOTES.TXT"},
      {{"*.conf"}, "ld.so.con"},  // the stored name matches
      {{"*.con"}, "ld.so.con"},   // the name it extracts as matches
      {{"r?adme.*", "[d]*"}, "readme.txt data.bin"},
      {{"*.html"}, "longname.htm"},
      {{"*", "-x", "*.TXT"}, "ld.so.con data.bin longname.htm"},
      {{"-x", "*.bin", "-x", "l*"}, "readme.txt NOTES.TXT"},
      {{"nothing"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tested);
    TempDir into;
    std::vector<std::string> args = {"extract", "-d", into.path(), sfx};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramResult r = cli(args);
    std::string got;
    // Collects the names from the report lines. "extracted " is 10 characters long: for "extracted
    // a.txt\n", at is 0 and end is 15, so substr(10, 5) gives "a.txt". The search goes on from the
    // line feed.
    for (size_t at = 0; (at = r.out.find("extracted ", at)) != std::string::npos;) {
      size_t end = r.out.find('\n', at);
      got += (got.empty() ? "" : " ") + r.out.substr(at + 10, end - at - 10);
      at = end;
    }
    EXPECT_EQ(got, c.tested);
    // Patterns that select nothing count as a failure.
    EXPECT_EQ(r.status, c.tested.empty() ? 1 : 0);
  }
}

TEST_F(CliRead, SolidBodiesListTestAndExtract) {
  std::vector<MemberRecord> members = {stored_member("a.txt", text_of(100, "a")),
                                       stored_member("b.txt", text_of(9000, "b"))};
  ArchiveLayout layout = plain_archive(members);
  layout.flags = kFlagSolid;
  layout.solid_method = kMethodSixpack;
  // The members are joined first and compressed as one stream, which replaces the plain body. The
  // encoder has to agree with solid_method set above.
  ASSERT_TRUE(compress_sixpack_buffer(build_library(members), &layout.body));
  std::string sfx = make_sfx(layout);
  ProgramResult list = cli({"list", sfx});
  EXPECT_NE(list.out.find("solid body -SIXPACK- (sixpack)"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("2 members"), std::string::npos);
  EXPECT_EQ(cli({"test", sfx}).out, "ok     a.txt\nok     b.txt\n2 members tested, 0 failed\n");
  EXPECT_EQ(cli({"extract", "-q", sfx}).status, 0);
  EXPECT_EQ(work_.read("b.txt"), text_of(9000, "b"));
  // A solid body cut short: what decodes is judged, then the body is named.
  layout.body.resize(layout.body.size() / 2);
  // With the old checksum gone, the message can come only from the decoder, which runs out of
  // input.
  layout.body_checksum.reset();
  ProgramResult cut = cli({"test", make_sfx(layout)});
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.out.find("FAILED (solid body): UNEXPECTED END OF FILE"), std::string::npos)
      << cut.out;
}

TEST_F(CliRead, VerboseListingAndInfo) {
  MemberRecord nodot = stored_member("README", "r");
  nodot.check_stored = 0;
  std::string sfx = archive({sixpack_member("a.txt", "aaa"), nodot});
  ProgramResult plain = cli({"list", sfx});
  // The plain listing shows what the self-extractor would take, and counts it so: 1 member, with
  // the other only mentioned. -v and `info` count both.
  EXPECT_EQ(plain.out.find("README"), std::string::npos);
  EXPECT_NE(plain.out.find("1 member, "), std::string::npos);
  EXPECT_NE(plain.out.find("(1 more passed over by the self-extractor: see -v)"),
            std::string::npos);
  ProgramResult verbose = cli({"list", "-v", sfx});
  // The first letter stands for the check of the stored bytes; README has it switched off and
  // shows a dash there.
  EXPECT_NE(verbose.out.find(" SC      a.txt\n"), std::string::npos) << verbose.out;
  EXPECT_NE(verbose.out.find(" -C      README  [passed over by the self-extractor: no dot]\n"),
            std::string::npos)
      << verbose.out;
  ProgramResult info = cli({"info", sfx});
  EXPECT_NE(info.out.find("Members:        2\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Checksum flags: not all set"), std::string::npos);
  EXPECT_NE(info.out.find("  bytes 20-23     00 00 00 00 (not read by the self-extractor)"),
            std::string::npos);
}

TEST_F(CliRead, RawStreamsByNameOrNumber) {
  const std::string text = text_of(200, "stream");
  work_.write("in.txt", text);
  // Name and number stand in pairs for one method. Each is tried on files and then, for decoding,
  // through standard input and output.
  for (const char* method : {"sixpack", "0", "rle1", "1", "rle2", "2"}) {
    SCOPED_TRACE(method);
    EXPECT_EQ(cli({"encode", method, "in.txt", "s.bin"}).status, 0);
    EXPECT_EQ(cli({"decode", method, "s.bin", "out.txt"}).status, 0);
    EXPECT_EQ(work_.read("out.txt"), text);
    ProgramOptions piped;
    piped.input = work_.read("s.bin");
    ProgramResult r = cli({"decode", method, "-", "-"}, piped);
    EXPECT_EQ(r.out, text);
  }
  // A stream that does not decode leaves no destination, and a file there as it was.
  work_.write("cut.bin", "\x90\x41\x90");  // escape 90, a literal, an escape cut short
  work_.write("keep.txt", "mine");
  // keep.txt exists and fresh.txt does not: together they show that a failed decode neither alters
  // a destination nor creates one.
  ProgramResult r = cli({"decode", "rle2", "cut.bin", "keep.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Premature EOF"), std::string::npos) << r.err;
  EXPECT_EQ(work_.read("keep.txt"), "mine");
  EXPECT_EQ(cli({"decode", "rle2", "cut.bin", "fresh.txt"}).status, 1);
  EXPECT_FALSE(work_.exists("fresh.txt"));
  // s.bin is left over from the loop. With source and destination the same file, writing would
  // destroy the input, so the command refuses.
  r = cli({"decode", "1", "s.bin", "s.bin"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("it is the source itself"), std::string::npos);
  // Window streams cannot be encoded here, and the message lists the methods that can. It is an
  // error of usage, hence status 3.
  r = cli({"encode", "window", "in.txt", "x"});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("(methods: sixpack, rle1, rle2)"), std::string::npos) << r.err;
}

TEST_F(CliRead, VersionAndHelp) {
  ProgramResult v = cli({"--version"});
  EXPECT_EQ(v.status, 0);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(v.out.rfind("tovra ", 0), 0u);
  EXPECT_NE(v.out.find("format version 3"), std::string::npos);
  for (const char* command : {"list", "test", "extract", "info", "pack", "decode", "encode"}) {
    ProgramResult h = cli({"help", command});
    EXPECT_EQ(h.status, 0);
    EXPECT_NE(h.out.find("Usage:"), std::string::npos) << command;
    EXPECT_EQ(cli({command, "--help"}).out, h.out);
  }
}

// What the archive holds can never cost the user a file of theirs.
TEST_F(CliRead, OutputsAreNeverWrittenThrough) {
  TempDir outside;
  outside.write("target.txt", "outside");
  std::string sfx = archive({stored_member("link.txt", "new"), stored_member("dang.txt", "new"),
                             stored_member("dir.txt", "new"), stored_member("hard.txt", "new")});
  // Sets up the four traps again from a clean directory. The lambda returns nothing, as the ASSERT
  // macros need; a failed one leaves the lambda, not the test.
  auto prepare = [&] {
    for (const std::string& f : files()) {
      std::string p = work_.path(f);
      // rmdir takes only an empty directory and fails on the rest, which remove then deletes. For
      // a symbolic link that is the link itself, not its target.
      rmdir(p.c_str());
      remove(p.c_str());
    }
    ASSERT_EQ(symlink(outside.path("target.txt").c_str(), work_.path("link.txt").c_str()), 0);
    // The target does not exist: opening this name for writing would create a file outside the
    // directory.
    ASSERT_EQ(symlink(outside.path("absent.txt").c_str(), work_.path("dang.txt").c_str()), 0);
    ASSERT_EQ(symlink(outside.path().c_str(), work_.path("dir.txt").c_str()), 0);
    work_.write("orig.txt", "original");
    // orig.txt and hard.txt are now one file with two names, so writing into hard.txt in place
    // would change the original too.
    ASSERT_EQ(link(work_.path("orig.txt").c_str(), work_.path("hard.txt").c_str()), 0);
  };
  prepare();
  ProgramResult keep = cli({"extract", "-n", sfx});
  EXPECT_EQ(keep.status, 0);
  struct stat info;
  for (const char* name : {"link.txt", "dang.txt", "dir.txt"}) {
    // lstat looks at the link itself; stat would follow it and fail on the dangling one.
    ASSERT_EQ(lstat(work_.path(name).c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << name;
  }
  prepare();
  ProgramResult replace = cli({"extract", "-o", sfx});
  EXPECT_EQ(replace.status, 0) << replace.out;
  for (const char* name : {"link.txt", "dang.txt", "dir.txt", "hard.txt"}) {
    ASSERT_EQ(lstat(work_.path(name).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
    // A link count of 1 shows a new file under that name, no longer tied to orig.txt.
    EXPECT_EQ(info.st_nlink, 1u) << name;
    EXPECT_EQ(work_.read(name), "new");
  }
  EXPECT_EQ(outside.read("target.txt"), "outside");
  EXPECT_FALSE(outside.exists("absent.txt"));
  EXPECT_EQ(outside.entries(), std::set<std::string>{"target.txt"});
  EXPECT_EQ(work_.read("orig.txt"), "original");
}

TEST_F(CliRead, SpecialFilesAndTheArchiveItselfAreRefused) {
  std::string sfx = archive({stored_member("fifo.txt", "x"), stored_member("sub.txt", "y"),
                             stored_member("test.sfx", "z"), stored_member("ok.txt", "ok")});
  ASSERT_EQ(mkfifo(work_.path("fifo.txt").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(work_.path("sub.txt").c_str(), 0700), 0);
  ProgramOptions options;
  options.deadline_seconds = 10;  // a FIFO opened for writing would block
  // The archive lies in programs_ and the output goes to work_, so the member called test.sfx is
  // extracted like any other. The two refused names make the status 1 but do not stop the members
  // behind them.
  ProgramResult r = cli({"extract", "-o", "-d", work_.path(), sfx}, options);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "extracted test.sfx\nextracted ok.txt\n");
  EXPECT_EQ(r.err, "tovra extract: " + sfx +
                       ": fifo.txt: a special file (FIFO, socket or device) stands at that name\n"
                       "tovra extract: " +
                       sfx + ": sub.txt: a directory stands at that name\n");
  // The archive itself: extracting into its own directory.
  std::string inside = work_.path("test.sfx");
  // Moves the archive over the test.sfx extracted a moment ago; from here on only `inside` names
  // it.
  rename(sfx.c_str(), inside.c_str());
  Bytes before = to_bytes(work_.read("test.sfx"));
  // The pattern selects the one member that shares the archive's name. -o permits overwriting, yet
  // not of the file being read.
  r = cli({"extract", "-o", inside, "test.sfx"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tovra extract: " + inside + ": test.sfx: it would replace the archive being read\n");
  EXPECT_EQ(to_bytes(work_.read("test.sfx")), before);
  // Checks that no file whose name begins with .tovra- is left behind, even after refused members.
  for (const std::string& f : files()) EXPECT_NE(f.rfind(".tovra-", 0), 0u) << f;
}

}  // namespace
