// Methods 3 to 6 through the real programs and the path-level entries: members
// of every method extract with tovra-sfx, `tovra decode` reads raw streams, and
// the failures of opening and of memory end as they should.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "methods/method_table.h"
#include "support/bit_stream_test_util.h"
#include "support/bit_writer.h"
#include "support/sfx_fixture.h"

namespace {

using bit_stream_test::Bytes;

using bit_stream_test::abab_streams;
using bit_stream_test::MethodStream;

// A window stream whose buffers get 16-bit sizes of 0.
Bytes zero_sized(uint32_t position_bits, uint32_t length_bits) {
  BitWriter w;
  w.put(1, 32).put(position_bits, 8).put(length_bits, 8).put(0xFFFF, 16);
  return w.bytes();
}

using WindowHistoryPrograms = SfxTest;

TEST_F(WindowHistoryPrograms, MembersOfEveryMethodExtract) {
  std::vector<MemberRecord> members;
  std::string expected = kBanner + kExtractYes;
  for (const MethodStream& s : abab_streams()) {
    std::string name = "m" + std::to_string(s.method) + ".txt";
    MemberRecord m = stored_member(name, "");
    m.method = s.method;
    m.stored = s.stream;
    m.content = to_bytes("abab");
    members.push_back(m);
    expected += extracting(name) + s.progress + extracted(name);
  }
  ProgramResult r = run(make_sfx(plain_archive(members)));
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(files(), (std::set<std::string>{"m3.txt", "m4.txt", "m5.txt", "m6.txt"}));
  for (const std::string& name : files()) EXPECT_EQ(work_.read(name), "abab") << name;
}

TEST_F(WindowHistoryPrograms, CutMemberFailsItsChecksum) {
  MemberRecord m = stored_member("cut.txt", "");
  m.method = kMethodWindow;
  m.stored = abab_streams()[0].stream;
  m.stored.pop_back();  // the end of the second literal and the copy
  m.content = to_bytes("abab");
  ProgramResult r = run(make_sfx(plain_archive({m})));
  EXPECT_EQ(r.out, kBanner + kExtractYes + extracting("cut.txt") +
                       bit_stream_test::progress_lines({0}, 0) +
                       "Error: Premature EOF encountered in window code\n" +
                       error_line("CRC does not match"));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(files().empty());
}

// Out of memory in a window decoder ends the run: the member being written and
// the temporaries go, members already extracted stay.
TEST_F(WindowHistoryPrograms, WindowOutOfMemoryEndsTheRun) {
  MemberRecord first = stored_member("first.txt", "kept");
  MemberRecord big = stored_member("big.txt", "");
  big.method = kMethodWindow;
  big.stored = zero_sized(16, 3);
  MemberRecord last = stored_member("last.txt", "never");
  ProgramResult r = run(make_sfx(plain_archive({first, big, last})));
  EXPECT_EQ(r.out, kBanner + kExtractYes + both_lines("first.txt") + extracting("big.txt") +
                       "Error: Out of memory\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(files(), std::set<std::string>{"first.txt"});
}

// The CLI's decode prints no progress: what it writes is the stream's bytes alone.
TEST_F(WindowHistoryPrograms, CliDecodesRawStreams) {
  for (const MethodStream& s : abab_streams()) {
    SCOPED_TRACE(s.method);
    work_.write("stream", s.stream);
    ProgramResult r = run_program(
        cli_program(), {"decode", std::to_string(s.method), "stream", "out"}, work_.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(work_.read("out"), "abab");
  }
}

// Out of memory fails the decode, the decoder's line on standard error; a
// failed decode leaves an existing destination as it was, whichever decoder.
TEST_F(WindowHistoryPrograms, CliOutOfMemory) {
  struct Case {
    const char* name;
    int16_t method;
    Bytes stream;
  };
  BitWriter wide_history;
  wide_history.put(1, 32).put(16, 8).put(0x1FF, 9);
  const Case cases[] = {
      {"position width 16", kMethodWindow, zero_sized(16, 3)},
      {"length width 16", kMethodWindow, zero_sized(3, 16)},
      {"widths 31", kMethodWindow, zero_sized(31, 31)},
      {"coded position width 8", kMethodCodedWindow, zero_sized(8, 3)},
      {"coded length width 16", kMethodCodedWindow, zero_sized(9, 16)},
      {"index width 16", kMethodHistory, wide_history.bytes()},
      {"literal index width 16", kMethodLiteralHistory, wide_history.bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    work_.write("stream", c.stream);
    work_.write("out", "old");
    ProgramResult r = run_program(
        cli_program(), {"decode", std::to_string(c.method), "stream", "out"}, work_.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: Out of memory\n");
    EXPECT_EQ(work_.read("out"), "old");
    // Without a destination before, none is left.
    ProgramResult fresh = run_program(
        cli_program(), {"decode", std::to_string(c.method), "stream", "new"}, work_.path());
    EXPECT_EQ(fresh.status, 1);
    EXPECT_FALSE(work_.exists("new"));
  }
}

TEST(WindowHistoryEntries, OpenFailures) {
  TempDir dir;
  dir.write("stream", abab_streams()[0].stream);
  const std::string missing = dir.path("missing");
  const std::string no_dir = dir.path("no/out");
  for (int16_t method :
       {kMethodWindow, kMethodHistory, kMethodLiteralHistory, kMethodCodedWindow}) {
    SCOPED_TRACE(method);
    {
      CapturedRun run;
      DecodeResult r = decode_file(run.env(), method, missing.c_str(), dir.path("out").c_str());
      EXPECT_EQ(r.status, kDecodeFailed);
      print_decode_message(run.console(), &r);
      EXPECT_EQ(run.out(), "Error: file " + missing + " cannot be opened for read\n");
      EXPECT_FALSE(dir.exists("out"));
    }
    {
      CapturedRun run;
      DecodeResult r = decode_file(run.env(), method, dir.path("stream").c_str(), no_dir.c_str());
      EXPECT_EQ(r.status, kDecodeFailed);
      print_decode_message(run.console(), &r);
      EXPECT_EQ(run.out(), "Error: file " + no_dir + " cannot be opened for write\n");
    }
  }
}

}  // namespace
