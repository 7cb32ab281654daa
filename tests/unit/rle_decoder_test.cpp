#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "methods/method_table.h"
#include "methods/rle/decoder.h"
#include "rle_test_util.h"
#include "support/captured_run.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace {

using namespace rle_test;

// The wording tells where the stream broke off: "code" when it ends right after an escape byte,
// "packet" when the count was read but the value is missing.
const char kRleCode[] = "Error: Premature EOF encountered in RLE code\n";
const char kRlePacket[] = "Error: Premature EOF encountered in RLE packet\n";
const char kMox2Code[] = "Error: Premature EOF encountered in MoxRLE-2 code\n";
const char kMox2Packet[] = "Error: Premature EOF encountered in MoxRLE-2 packet\n";
// The progress line of the second token of a stream shorter than 1024 bytes.
const std::string kSecondToken = progress_line(2, 0);

// `console` is the complete expected text, so a progress line too many fails a case just as a
// missing one does.
struct Case {
  const char* name;
  Bytes stream;
  Bytes output;
  int16_t status;
  std::string console;
};

// In memory (the output buffer starts empty, so the first token goes byte by
// byte) and through the file entry (roomy buffers from the start).
void expect_cases(int16_t method, const std::vector<Case>& cases) {
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d = decode_in_memory(method, c.stream);
    EXPECT_EQ(d.status, c.status);
    EXPECT_EQ(d.output, c.output);
    EXPECT_EQ(d.console, c.console);
    dir.write("stream", c.stream);
    CapturedRun run;
    DecodeResult decoded =
        decode_file(run.env(), method, dir.path("stream").c_str(), dir.path("out").c_str());
    print_decode_message(run.console(), &decoded);
    EXPECT_EQ(decoded.status, c.status);
    EXPECT_EQ(dir.read("out"), std::string(c.output.begin(), c.output.end()));
    EXPECT_EQ(run.out(), c.console);
  }
}

// Here 00 00 stands for one zero, 00 n v for n copies of v, and other bytes for themselves. "forms
// mixed" splits into 41, 00 00, 00 02 42 and FF: four tokens, yet one progress line, since the
// first comes at token 2 and the next only at token 1026.
TEST(ZeroEscapeRle, TokensAndEnds) {
  const std::string P = kSecondToken;
  expect_cases(kMethodZeroEscapeRle,
               {
                   {"empty", {}, {}, 0, ""},
                   {"one literal", hex("41"), hex("41"), 0, ""},
                   {"literals", hex("41 42"), hex("41 42"), 0, P},
                   {"literal zero", hex("00 00"), hex("00"), 0, ""},
                   {"run of 1", hex("00 01 41"), hex("41"), 0, ""},
                   {"run of 255", hex("00 FF 41"), repeat(0x41, 255), 0, ""},
                   {"run of zeros", hex("00 03 00"), hex("00 00 00"), 0, ""},
                   {"run value FF", hex("00 02 FF"), hex("FF FF"), 0, ""},
                   {"forms mixed", hex("41 00 00 00 02 42 FF"), hex("41 00 42 42 FF"), 0, P},
                   {"second token a run", hex("41 00 05 42"), hex("41 42 42 42 42 42"), 0, P},
                   // The broken token is counted (and reports) before its count is read.
                   {"end after escape", hex("41 00"), hex("41"), 1, P + kRleCode},
                   {"end after count", hex("41 00 05"), hex("41"), 1, P + kRlePacket},
                   {"escape alone", hex("00"), {}, 1, kRleCode},
                   {"count alone", hex("00 07"), {}, 1, kRlePacket},
                   {"end after literal zero", hex("00 00 00"), hex("00"), 1, P + kRleCode},
                   {"end after run", hex("00 02 41 00 09"), hex("41 41"), 1, P + kRlePacket},
               });
}

// The first byte names the escape e and is no token. After it, e e is a literal e, and e n v is a
// run. As n equal to e is taken, counts above e stand for one less: with e = 90, count 8F gives
// 143 copies, 91 gives 144 and FF gives 254. With e = 00 each run count is above the escape, so
// count 1 yields nothing but still consumes its value.
TEST(EscapeByteRle, TokensAndEnds) {
  const std::string P = kSecondToken;
  expect_cases(kMethodEscapeByteRle,
               {
                   {"empty", {}, {}, 0, ""},
                   {"escape only", hex("90"), {}, 0, ""},
                   {"literals", hex("90 41 42"), hex("41 42"), 0, P},
                   {"second token a run", hex("90 41 90 03 42"), hex("41 42 42 42"), 0, P},
                   {"escaped escape", hex("90 90 90"), hex("90"), 0, ""},
                   {"run below escape", hex("90 90 05 58"), repeat(0x58, 5), 0, ""},
                   {"run just below escape", hex("90 90 8F 58"), repeat(0x58, 0x8F), 0, ""},
                   {"count above escape", hex("90 90 91 58"), repeat(0x58, 0x90), 0, ""},
                   {"count FF", hex("90 90 FF 58"), repeat(0x58, 254), 0, ""},
                   {"run of 0", hex("90 90 00 58"), {}, 0, ""},
                   {"run of 0 eats its value", hex("90 90 00 58 41"), hex("41"), 0, P},
                   {"run of the escape", hex("90 90 02 90"), hex("90 90"), 0, ""},
                   {"zero is a literal", hex("90 00 00"), hex("00 00"), 0, P},
                   {"e=00 escaped", hex("00 00 00"), hex("00"), 0, ""},
                   {"e=00 count 1", hex("00 00 01 58"), {}, 0, ""},
                   {"e=00 count 2", hex("00 00 02 58"), hex("58"), 0, ""},
                   {"e=00 count FF", hex("00 00 FF 58"), repeat(0x58, 254), 0, ""},
                   {"e=FF escaped", hex("FF FF FF"), hex("FF"), 0, ""},
                   {"e=FF count FE", hex("FF FF FE 58"), repeat(0x58, 254), 0, ""},
                   {"e=FF count 00", hex("FF FF 00 58"), {}, 0, ""},
                   {"e=FF count 01", hex("FF FF 01 58"), hex("58"), 0, ""},
                   {"end after escape", hex("90 41 90"), hex("41"), 1, P + kMox2Code},
                   {"end after count", hex("90 41 90 05"), hex("41"), 1, P + kMox2Packet},
                   {"escape head alone", hex("90 90"), {}, 1, kMox2Code},
                   {"count alone", hex("90 90 00"), {}, 1, kMox2Packet},
                   {"end after escaped escape", hex("90 90 90 90"), hex("90"), 1, P + kMox2Code},
               });
}

// A generated stream, token by token, with what each token decodes to.
struct TokenStream {
  Bytes bytes;
  Bytes output;
  size_t header = 0;               // the escape byte of method 2
  std::vector<size_t> token_ends;  // offset in `bytes` after each token
  // Length of `output` after each token, index for index with token_ends. A run of length 0
  // repeats the previous entry.
  std::vector<size_t> output_ends;
};

// Every token form, literals in stretches so that whole words of them occur,
// runs of every count (method 2: of length 0 too) of every value.
TokenStream generate(int16_t method, uint8_t escape, size_t tokens, uint32_t seed) {
  // The sequence of mt19937 is fixed by the standard and no library distribution is used, so a
  // failing seed gives the same stream again anywhere.
  std::mt19937 rng(seed);
  TokenStream s;
  if (method == kMethodEscapeByteRle) {
    // The header byte goes in before any token and gets no entry in token_ends, because the
    // decoder does not count it towards progress.
    s.bytes.push_back(escape);
    s.header = 1;
  }
  // Call this only after both the encoded and the decoded bytes of a token have been appended,
  // since it records the two sizes as they stand.
  auto end_token = [&] {
    s.token_ends.push_back(s.bytes.size());
    s.output_ends.push_back(s.output.size());
  };
  while (s.token_ends.size() < tokens) {
    switch (rng() % 4) {
      case 0: {  // a stretch of literals
        // The token limit is tested inside the stretch too. The expected progress text depends on
        // the exact count, so a stretch must not run past it.
        for (size_t n = 1 + rng() % 40; n > 0 && s.token_ends.size() < tokens; --n) {
          uint8_t b = static_cast<uint8_t>(rng());
          // Flipping the lowest bit always leaves a value other than the escape: 00 becomes 01, FF
          // becomes FE.
          if (b == escape) b ^= 1;
          s.bytes.push_back(b);
          s.output.push_back(b);
          end_token();
        }
        break;
      }
      case 1:  // the escape byte itself
        s.bytes.insert(s.bytes.end(), {escape, escape});
        s.output.push_back(escape);
        end_token();
        break;
      default: {  // a run
        uint8_t count = static_cast<uint8_t>(rng());
        // A count equal to the escape would be read as an escaped literal, so it is moved to its
        // neighbour. With escape 3C, count 3C becomes 3D, which method 2 decodes as a run of 60.
        if (count == escape || (method == kMethodZeroEscapeRle && count == 0)) count ^= 1;
        // At least about a third of the runs repeat the escape byte itself, which must be taken as
        // a plain value once a count has been read.
        uint8_t value = rng() % 3 == 0 ? escape : static_cast<uint8_t>(rng());
        size_t length = count;
        // Method 2 skips the escape in its counts, so those above it are one too high: escape 90
        // with count 91 means 144 copies, escape 00 with count 01 means none.
        if (method == kMethodEscapeByteRle && count > escape) --length;
        s.bytes.insert(s.bytes.end(), {escape, count, value});
        s.output.insert(s.output.end(), length, value);
        end_token();
      }
    }
  }
  return s;
}

// Input in pieces of 1 to 7 bytes and output room of 1 to 300 bytes, so that
// tokens straddle buffer ends and the room for a run is often short.
struct ChunkedIn {
  InStream in;
  // Borrowed, not copied: the refill hands out pointers into this vector, so it must stay alive
  // and unchanged during the decode.
  const Bytes* data;
  size_t pos;
  std::mt19937 rng;
};

// Exposes the next piece by pointing straight into the data, and finds its own state through the
// context pointer.
bool chunked_refill(InStream* in) {
  ChunkedIn* s = static_cast<ChunkedIn*>(in->context);
  // The end has to be tested first. Otherwise the size below would come out as 0 and an empty
  // piece would be reported as a success.
  if (s->pos == s->data->size()) return false;
  // The last piece is clipped to what is left: with 3 bytes remaining and a draw of 5, n is 3.
  size_t n = std::min<size_t>(1 + s->rng() % 7, s->data->size() - s->pos);
  in->next = s->data->data() + s->pos;
  in->end = in->next + n;
  s->pos += n;
  return true;
}

struct ChunkedOut {
  OutStream out;
  uint8_t room[300];
  Bytes kept;
  std::mt19937 rng;
};

// Moves the bytes between the start of `room` and `next` into `kept`, then rewinds and draws a new
// limit for the next piece.
void chunked_drain(OutStream* out) {
  ChunkedOut* s = static_cast<ChunkedOut*>(out->context);
  s->kept.insert(s->kept.end(), s->room, out->next);
  out->next = s->room;
  // The limit is 1 to 300 bytes, so each drain leaves space for at least one more byte and never
  // reaches past the array.
  out->end = s->room + 1 + s->rng() % sizeof s->room;
}

Decoded decode_chunked(int16_t method, const Bytes& stream, uint32_t seed) {
  ConsoleCapture console;
  ChunkedIn in{
      {nullptr, nullptr, chunked_refill, nullptr, nullptr}, &stream, 0, std::mt19937(seed)};
  in.in.context = &in;
  ChunkedOut out;
  out.out = {out.room, out.room, chunked_drain, &out};
  out.rng.seed(seed + 1);
  int32_t size = static_cast<int32_t>(stream.size());
  DecodeResult decoded =
      (method == kMethodZeroEscapeRle ? zero_escape_rle_decode : escape_byte_rle_decode)(
          console.console(), &in.in, size, &out.out);
  print_decode_message(console.console(), &decoded);
  chunked_drain(&out.out);
  return {decoded.status, out.kept, console.out()};
}

struct Variant {
  int16_t method;
  uint8_t escape;
};
// Method 1 has its escape fixed at 00. For method 2, 00 puts each run count above the escape, FF
// puts each below it, and 90 and 3C give both kinds.
const Variant kVariants[] = {{kMethodZeroEscapeRle, 0x00},
                             {kMethodEscapeByteRle, 0x00},
                             {kMethodEscapeByteRle, 0x90},
                             {kMethodEscapeByteRle, 0xFF},
                             {kMethodEscapeByteRle, 0x3C}};

TEST(RleDecoders, GeneratedStreamsWholeAndInPieces) {
  for (const Variant& v : kVariants) {
    // Streams that end on a token that reports, and one that does not.
    for (size_t tokens : {1026, 3074, 5000}) {
      uint32_t seed = static_cast<uint32_t>(tokens);
      SCOPED_TRACE("method " + std::to_string(v.method) + " escape " + std::to_string(v.escape) +
                   ", " + std::to_string(tokens) + " tokens");
      TokenStream s = generate(v.method, v.escape, tokens, seed);
      // The count is in tokens but the total is in bytes, header included, so the two figures on a
      // line need not meet at the end.
      std::string progress = progress_for(tokens, static_cast<int64_t>(s.bytes.size()));
      Decoded whole = decode_in_memory(v.method, s.bytes);
      EXPECT_EQ(whole.status, 0);
      EXPECT_EQ(whole.output, s.output);
      EXPECT_EQ(whole.console, progress);
      Decoded pieces = decode_chunked(v.method, s.bytes, seed);
      EXPECT_EQ(pieces.status, 0);
      EXPECT_EQ(pieces.output, s.output);
      EXPECT_EQ(pieces.console, progress);
    }
  }
}

// Every prefix of a stream: whole tokens decode, a cut token reports how it
// was cut, and the output holds exactly the tokens before the cut.
TEST(RleDecoders, TruncationSweep) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE("method " + std::to_string(v.method) + " escape " + std::to_string(v.escape));
    // 120 tokens stay below 1026, so the only progress line that can appear is the one of token 2.
    TokenStream s = generate(v.method, v.escape, 120, 7);
    const char* code = v.method == kMethodZeroEscapeRle ? kRleCode : kMox2Code;
    const char* packet = v.method == kMethodZeroEscapeRle ? kRlePacket : kMox2Packet;
    size_t whole = 0;  // tokens that end within the prefix
    for (size_t length = 0; length <= s.bytes.size(); ++length) {
      while (whole < s.token_ends.size() && s.token_ends[whole] <= length) ++whole;
      // Until the first token is complete, the current one starts right after the header, which is
      // offset 0 for method 1 and 1 for method 2.
      size_t token_start = whole == 0 ? s.header : s.token_ends[whole - 1];
      // An empty prefix of a method 2 stream is shorter than its header; it counts as uncut and
      // must decode with status 0. Since no token exceeds 3 bytes, the result is 0, 1 or 2. For 90
      // 90 05 58, length 2 cuts after the escape and length 3 after the count.
      size_t cut_into = length > token_start ? length - token_start : 0;
      Bytes prefix(s.bytes.begin(), s.bytes.begin() + static_cast<long>(length));
      Decoded d = decode_in_memory(v.method, prefix);
      SCOPED_TRACE("length " + std::to_string(length));
      Bytes expected(
          s.output.begin(),
          s.output.begin() + static_cast<long>(whole == 0 ? 0 : s.output_ends[whole - 1]));
      // Fatal checks stop at the first bad length instead of repeating one fault for hundreds of
      // prefixes.
      ASSERT_EQ(d.output, expected);
      std::string console =
          progress_for(whole + (cut_into > 0 ? 1 : 0), static_cast<int64_t>(length));
      if (cut_into == 1) console += code;
      if (cut_into == 2) console += packet;
      ASSERT_EQ(d.status, cut_into == 0 ? 0 : 1);
      ASSERT_EQ(d.console, console);
    }
  }
}

// --- The path-level entries, through decode_file ---

struct FileRun {
  int16_t status;
  std::string console;
};

FileRun decode_path(int16_t method, const std::string& source, const std::string& destination) {
  CapturedRun run;
  DecodeResult decoded = decode_file(run.env(), method, source.c_str(), destination.c_str());
  print_decode_message(run.console(), &decoded);
  return {decoded.status, run.out()};
}

std::string as_text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(RleFiles, OpenFailures) {
  TempDir dir;
  dir.write("stream", hex("41 42"));
  ASSERT_EQ(mkdir(dir.path("folder").c_str(), 0755), 0);
  struct OpenCase {
    const char* name;
    std::string source, destination, message;
    bool destination_created;
  };
  const OpenCase cases[] = {
      {"missing source", dir.path("none"), dir.path("out"),
       "Error: file " + dir.path("none") + " cannot be opened for read\n", false},
      // A directory can be read through stdio but not opened for update.
      {"source is a directory", dir.path("folder"), dir.path("out"),
       "Error: file " + dir.path("folder") + " cannot be opened for read\n", false},
      {"destination cannot be created", dir.path("stream"), dir.path("none/out"),
       "Error: file " + dir.path("none/out") + " cannot be opened for write\n", false},
  };
  for (int16_t method : {kMethodZeroEscapeRle, kMethodEscapeByteRle}) {
    for (const OpenCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", method " + std::to_string(method));
      FileRun run = decode_path(method, c.source, c.destination);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.console, c.message);
      // With a refused source the destination must not appear either, which holds only if the
      // source is opened first.
      EXPECT_FALSE(dir.exists("out"));
    }
  }
}

// The source is opened for update although it is only read: one that may
// not be written is refused. Run as an ordinary user, since root may write it.
TEST(RleFiles, ReadOnlySourceIsRefused) {
  TempDir dir;
  dir.write("stream", hex("41 42"));
  // Without any write bit, even an ordinary owner of the file is refused an open for update.
  ASSERT_EQ(chmod(dir.path("stream").c_str(), 0444), 0);
  // The user may create files in the directory: only the source's mode refuses.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(dir.path().c_str(), kUnprivilegedId, kUnprivilegedId), 0);
  }
  for (int16_t method : {kMethodZeroEscapeRle, kMethodEscapeByteRle}) {
    SCOPED_TRACE("method " + std::to_string(method));
    // The callback hands back a single string, so status and console text are packed into it,
    // separated by a newline.
    Unprivileged child = run_unprivileged([&] {
      FileRun run = decode_path(method, dir.path("stream"), dir.path("out"));
      return std::to_string(run.status) + "\n" + run.console;
    });
    if (child.cannot_drop) GTEST_SKIP() << "running as root without the right to drop it";
    ASSERT_TRUE(child.ran);
    EXPECT_EQ(child.text, "1\nError: file " + dir.path("stream") + " cannot be opened for read\n");
    EXPECT_FALSE(dir.exists("out"));
  }
}

// Progress counts tokens against the source's size in bytes; streams longer
// than the file buffers have tokens across buffer ends.
TEST(RleFiles, ProgressAndOutput) {
  Bytes literals(3000);
  // Values run from 1 to 200 and never reach 00, so under escape 00 each byte is a token of its
  // own.
  for (size_t i = 0; i < literals.size(); ++i) literals[i] = static_cast<uint8_t>(1 + i % 200);
  Bytes runs;
  for (int i = 0; i < 1100; ++i) runs.insert(runs.end(), {0x00, 0x05, 0x41});
  Bytes long_runs;
  for (int i = 0; i < 20000; ++i) long_runs.insert(long_runs.end(), {0x00, 0x05, 0x41});
  struct FileCase {
    const char* name;
    int16_t method;
    Bytes stream, output;
    std::string console;
  };
  // 3000 literals report at tokens 2, 1026 and 2050, as 3074 lies beyond the end. The 1100 runs
  // take 3300 bytes, so their last line shows 1 of 3. In the method 2 row the escape byte raises
  // the total to 3001 without counting as a token.
  const FileCase cases[] = {
      {"3000 literals", kMethodZeroEscapeRle, literals, literals,
       progress_line(2, 3000) + progress_line(1026, 3000) + progress_line(2050, 3000)},
      {"1100 runs", kMethodZeroEscapeRle, runs, repeat(0x41, 5500),
       progress_line(2, 3300) + progress_line(1026, 3300)},
      {"20000 runs", kMethodZeroEscapeRle, long_runs, repeat(0x41, 100000),
       progress_for(20000, 60000)},
      {"escape and 3000 literals", kMethodEscapeByteRle, join({hex("00"), literals}), literals,
       progress_line(2, 3001) + progress_line(1026, 3001) + progress_line(2050, 3001)},
      {"empty", kMethodZeroEscapeRle, {}, {}, ""},
      {"empty, method 2", kMethodEscapeByteRle, {}, {}, ""},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("stream", c.stream);
    dir.write("out", std::string("stale content"));  // emptied by the decoder
    FileRun run = decode_path(c.method, dir.path("stream"), dir.path("out"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, c.console);
    EXPECT_EQ(dir.read("out"), as_text(c.output));
    EXPECT_EQ(dir.read("stream"), as_text(c.stream));  // opened for update, never written
  }
}

TEST(RleFiles, PrematureEndKeepsDecodedBytes) {
  Bytes literals(20000, 0x61);  // more than one file buffer
  struct EndCase {
    int16_t method;
    Bytes stream;
    const char* message;
  };
  // 61 is neither escape, so each stream holds 20000 one-byte tokens followed by a cut one.
  const EndCase cases[] = {
      {kMethodZeroEscapeRle, join({literals, hex("00")}), kRleCode},
      {kMethodZeroEscapeRle, join({literals, hex("00 05")}), kRlePacket},
      {kMethodEscapeByteRle, join({hex("90"), literals, hex("90")}), kMox2Code},
      {kMethodEscapeByteRle, join({hex("90"), literals, hex("90 05")}), kMox2Packet},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    dir.write("stream", c.stream);
    FileRun run = decode_path(c.method, dir.path("stream"), dir.path("out"));
    EXPECT_EQ(run.status, 1);
    // The cut token is number 20001. The last line comes at token 19458, so the error text follows
    // 20 progress lines.
    EXPECT_EQ(run.console, progress_for(20001, static_cast<int64_t>(c.stream.size())) + c.message);
    // Output still buffered when the error is found has to reach the file too.
    EXPECT_EQ(dir.read("out"), as_text(literals));
  }
}

}  // namespace
