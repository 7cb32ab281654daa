// Members of every method through the real tovra-sfx, and the two conditions
// that stop the process at once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/bit_writer.h"
#include "support/method_streams.h"
#include "support/sfx_fixture.h"

namespace {

using SfxMethods = SfxTest;

// Builds the same text on every call, so a test can encode it and later compare with it. The
// number runs from 0 to 96 and a newline follows when i is a multiple of 13, so the text opens
// "word0\nword1 word2 ". The pattern repeats after 97 * 13 = 1261 words, which gives the encoders
// long repeats to work on.
std::string text_sample() {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "word" + std::to_string(i % 97) + (i % 13 ? " " : "\n");
  return text;
}

// The sixpack stream is used twice: directly as method 0, and inside the analyze wrapper as method
// -2. m4 and m5 share one history stream too, and their differing contents show that the method
// value changes the decoding.
TEST_F(SfxMethods, OneArchiveWithEveryMethod) {
  std::string text = text_sample();
  Bytes sixpack = encoded(0, text);
  std::vector<MemberRecord> members = {
      encoded_member("m0.txt", 0, sixpack, text),
      encoded_member("m1.txt", 1, encoded(1, text), text),
      encoded_member("m2.txt", 2, encoded(2, text), text),
      encoded_member("m3.txt", 3, window_stream(), "abcabc"),
      encoded_member("m4.txt", 4, history_stream(), "abbb"),
      encoded_member("m5.txt", 5, history_stream(), std::string("abb\x02", 4)),
      encoded_member("m6.txt", 6, coded_window_stream(), "abcabc"),
      encoded_member("wrap.txt", -2, analyze_wrapped(0, sixpack), text),
      stored_member("plain.txt", "stored"),
  };
  ProgramResult r = run(make_sfx(plain_archive(members)));
  EXPECT_EQ(r.status, 0) << r.out;
  // Status 0 is not enough here: a member whose content check passes succeeds even if its decoder
  // printed an error.
  EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
  for (const MemberRecord& m : members) {
    SCOPED_TRACE(m.name);
    // A stored member's expected bytes are the ones in the archive; for the other methods `stored`
    // holds the encoded stream, so `content` is compared.
    const Bytes& content = m.method == kMethodValueStored ? m.stored : m.content;
    EXPECT_EQ(work_.read(m.name), std::string(content.begin(), content.end()));
    EXPECT_NE(r.out.find(extracted(m.name)), std::string::npos);
  }
  // The member names are all different, so equal counts mean one file per member and nothing
  // extra.
  EXPECT_EQ(files().size(), members.size());  // no temporary left
}

// Here the library as a whole is one method 0 stream, while the members inside it are plain stored
// ones.
TEST_F(SfxMethods, SolidSixpackBody) {
  std::string text = text_sample();
  ArchiveLayout layout;
  layout.flags = kFlagSolid;
  layout.solid_method = 0;
  Bytes library = build_library({stored_member("a.txt", text), stored_member("b.txt", "b")});
  layout.body = encoded(0, std::string(library.begin(), library.end()));
  ProgramResult r = run(make_sfx(layout));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, kBanner + kExtractYes + both_lines("a.txt") + both_lines("b.txt"));
  EXPECT_EQ(work_.read("a.txt"), text);
  EXPECT_EQ(files(), (std::set<std::string>{"a.txt", "b.txt"}));
}

TEST_F(SfxMethods, CutSixpackStreamStopsTheRunAndLeavesNothingOfIt) {
  std::string text = text_sample();
  Bytes cut = encoded(0, text);
  cut.resize(cut.size() / 2);
  ProgramResult r = run(make_sfx(
      plain_archive({stored_member("good.txt", "good"), encoded_member("cut.txt", 0, cut, text),
                     stored_member("z.txt", "z")})));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, " UNEXPECTED END OF FILE\n");
  EXPECT_EQ(r.out, kBanner + kExtractYes + both_lines("good.txt") + extracting("cut.txt"));
  EXPECT_EQ(files(), std::set<std::string>{"good.txt"});
}

// The library itself cannot be unpacked, so the run stops after the first question, before any
// member is announced.
TEST_F(SfxMethods, CutSolidSixpackBody) {
  ArchiveLayout layout;
  layout.flags = kFlagSolid;
  layout.solid_method = 0;
  Bytes library = build_library({stored_member("a.txt", text_sample())});
  layout.body = encoded(0, std::string(library.begin(), library.end()));
  // The body must be longer than 40 bytes, or the unsigned subtraction would wrap.
  layout.body.resize(layout.body.size() - 40);
  ProgramResult r = run(make_sfx(layout));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, " UNEXPECTED END OF FILE\n");
  EXPECT_EQ(r.out, kBanner + kExtractYes);
  EXPECT_TRUE(files().empty());
}

TEST_F(SfxMethods, WindowOutOfMemoryStopsTheRunAndLeavesNothingOfIt) {
  // A position width of 16 gives a 16-bit window size of 0: no allocation can succeed.
  BitWriter w;
  // The 5 equals the length of the declared content "xxxxx". The 16 is the position width: 1 << 16
  // is 65536, whose low 16 bits are 0.
  w.put(5, 32).put(16, 8).put(3, 8);
  ProgramResult r = run(make_sfx(plain_archive({stored_member("good.txt", "good"),
                                                encoded_member("big.txt", 3, w.bytes(), "xxxxx"),
                                                stored_member("z.txt", "z")})));
  EXPECT_EQ(r.status, 1);
  // This message goes to standard output, whereas the unexpected end of file is reported on the
  // error stream.
  EXPECT_EQ(r.out, kBanner + kExtractYes + both_lines("good.txt") + extracting("big.txt") +
                       "Error: Out of memory\n");
  EXPECT_EQ(files(), std::set<std::string>{"good.txt"});
}

TEST_F(SfxMethods, CutWindowAndHistoryStreamsFailTheMember) {
  Bytes window = window_stream();
  window.resize(window.size() - 1);
  Bytes history = history_stream();
  history.resize(history.size() - 1);
  // Not checked by content: the decoders' own result decides.
  MemberRecord w = encoded_member("w.txt", 3, window, "abcabc");
  MemberRecord h = encoded_member("h.txt", 4, history, "abbb");
  // With the check on, a mismatch in w.txt would end the walk before h.txt and z.txt.
  w.check_content = h.check_content = 0;
  ProgramResult r = run(make_sfx(plain_archive({w, h, stored_member("z.txt", "z")})));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Error: Premature EOF encountered in window code\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Error: Premature EOF encountered in history code\n"), std::string::npos);
  EXPECT_EQ(files(), std::set<std::string>{"z.txt"});
}

}  // namespace

namespace {

// The members named like temporaries come first, so both temporaries have already moved when
// cut.txt stops the run.
TEST_F(SfxMethods, FatalStopKeepsMembersNamedLikeTemporaries) {
  // 0.tmp and 2.tmp are extracted over the library and member temps, which
  // move aside; the stop removes the moved temporaries, not the members.
  std::string text = text_sample();
  Bytes cut = encoded(0, text);
  cut.resize(cut.size() / 3);
  ProgramResult r =
      run(make_sfx(plain_archive({stored_member("0.tmp", "zero"), stored_member("2.tmp", "two"),
                                  encoded_member("cut.txt", 0, cut, text)})));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, " UNEXPECTED END OF FILE\n");
  EXPECT_EQ(files(), (std::set<std::string>{"0.tmp", "2.tmp"}));
  EXPECT_EQ(work_.read("0.tmp"), "zero");
  EXPECT_EQ(work_.read("2.tmp"), "two");
}

TEST_F(SfxMethods, MemberNamedLikeTheRunningProgram) {
  // Run from the work directory: the program's own file exists, is asked
  // about, and cannot be opened for writing while it runs.
  Bytes archive = build_archive(plain_archive({stored_member("self.sfx", "x")}));
  // Kept in a variable because the final comparison needs the exact bytes that were written.
  Bytes file = build_sfx(sfx_bytes(), archive);
  work_.write("self.sfx", file);
  chmod(work_.path("self.sfx").c_str(), 0755);
  // The first y accepts the extraction, the second the overwriting of self.sfx.
  ProgramResult r = run(work_.path("self.sfx"), "yy");
  EXPECT_EQ(r.out, kBanner + kExtractYes + overwrite("self.sfx", true) + extracting("self.sfx") +
                       error_line("Can't open self.sfx for write") + extracted("self.sfx"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(work_.read("self.sfx"), std::string(file.begin(), file.end()));
}

}  // namespace
