#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "methods/method_table.h"
#include "methods/sixpack/decoder.h"
#include "methods/sixpack/encoder.h"
#include "reference/method_forms.h"
#include "reference/sixpack_reference.h"
#include "sfx/cleanup.h"
#include "sfx/fatal_stop.h"
#include "sfx/reports.h"
#include "support/captured_run.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"
#include "unit/sixpack_inputs.h"

namespace {

using sixpack_inputs::Bytes;

Bytes compress(const Bytes& input) {
  Bytes out;
  EXPECT_TRUE(compress_sixpack_buffer(input, &out));
  return out;
}

struct Expanded {
  int16_t status;
  Bytes bytes;
};

Expanded expand(const Bytes& stream, SixpackDecodeTree* tree = nullptr) {
  std::unique_ptr<SixpackDecodeTree> own;
  if (tree == nullptr) {
    own.reset(new SixpackDecodeTree);
    tree = own.get();
  }
  MemoryInStream in;
  memory_in_init(&in, stream.data(), stream.size());
  MemoryOutStream out;
  memory_out_init(&out, 64 << 20);
  Expanded result;
  result.status = expand_sixpack_stream(&in.in, &out.out, tree);
  result.bytes.assign(out.data, out.data + memory_out_size(&out));
  memory_out_release(&out);
  return result;
}

Bytes from_hex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string to_hex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (uint8_t b : bytes) {
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// --- Known streams: each input compresses to these bytes, which decode back. ---

struct Vector {
  const char* name;
  Bytes input;
  const char* stream_hex;  // nullptr: only the size is known
  size_t stream_size;
};
void PrintTo(const Vector& v, std::ostream* os) { *os << v.name; }

class SixpackVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(SixpackVectors, CompressesToAndDecodesFrom) {
  const Vector& v = GetParam();
  Bytes stream = compress(v.input);
  if (v.stream_hex != nullptr) {
    EXPECT_EQ(to_hex(stream), v.stream_hex);
  }
  EXPECT_EQ(stream.size(), v.stream_size);
  Expanded back = expand(v.stream_hex != nullptr ? from_hex(v.stream_hex) : stream);
  EXPECT_EQ(back.status, kSixpackComplete);
  EXPECT_TRUE(back.bytes == v.input);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SixpackVectors,
    ::testing::Values(
        // The end symbol alone, filled with zero bits.
        Vector{"empty", {}, "BA80", 2}, Vector{"one_byte", sixpack_inputs::of("a"), "6B2EA0", 3},
        Vector{"three_literals", sixpack_inputs::of("abc"), "6B46C2EA", 4},
        // Three literals, then twice range 0 length 3 at gap 0.
        Vector{"two_copies", sixpack_inputs::of("abcabcabc"), "6B46C2EC0D0208", 7},
        // Five literals (the lazy rule twice), then length 5 at gap 0.
        Vector{"lazy_rule", Bytes(10, 'a'), "6B1902BC0014", 6},
        // 53 literals, copies of 53, 64 (3,123 times) and 22, all at gap 0.
        Vector{"zeros", Bytes(200000, 0), nullptr, 1977}),
    [](const ::testing::TestParamInfo<Vector>& p) { return p.param.name; });

// --- Round trips on inputs that reach each path. ---

struct RoundTrip {
  const char* name;
  Bytes (*make)();
  bool against_reference;  // compare with the step-by-step compressor (slow on long runs)
  bool binary;
  bool word_list_at_start;
  bool word_list_ends;
  bool halves;
  bool jumps_2000;
};
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

// Puts `byte` at `pos` of a text.
Bytes text_with_byte_at(size_t pos, uint8_t byte) {
  Bytes t = sixpack_inputs::text(4000, 9);
  t[pos] = byte;
  return t;
}

// A 3-byte string again 1360 bytes after the first one ended, with filler
// that matches nothing in between; the first 67 bytes decide text or binary.
Bytes short_match_at_gap_1360(bool binary) {
  Bytes b = sixpack_inputs::random(3000, 21);
  for (uint8_t& c : b) c = static_cast<uint8_t>(binary ? c | 0x80 : 'A' + c % 26);
  const Bytes probe = {'#', '$', '%'};
  std::copy(probe.begin(), probe.end(), b.begin() + 100);
  std::copy(probe.begin(), probe.end(), b.begin() + 100 + 3 + 1360);
  return b;
}

// Two byte values only: eight keys, so chains run far past both search
// depths and the depth decides which candidates count.
Bytes two_values(size_t size, uint8_t low) {
  Bytes b = sixpack_inputs::random(size, 31);
  for (uint8_t& c : b) c = static_cast<uint8_t>(low + (c & 1));
  return b;
}

// The one long match for the last "aab" stands behind 1,000 newer 3-byte
// ones: the deep search (1,000 candidates in text) just misses it.
Bytes long_match_past_the_depth() {
  const std::string x = "aabQRSTUVWXYZ";
  std::string s = x;
  for (int k = 0; k < 1000; ++k) s += "aab.";
  return sixpack_inputs::of(s + "zz" + x);
}

// A block of text seen again only after it has left the ring (at 30,000
// bytes, inside the 2^15 slots the input is held in; at 40,000, past them):
// nothing of the first copy may be matched.
Bytes repeats_past_the_ring() {
  Bytes b;
  for (size_t period : {30000, 40000}) {
    Bytes block = sixpack_inputs::text(period, static_cast<unsigned>(period));
    for (int k = 0; k < 3; ++k) b.insert(b.end(), block.begin(), block.end());
  }
  return b;
}

Bytes word_list_then_noise() {
  Bytes b = sixpack_inputs::word_list(3000, 12);
  Bytes noise = sixpack_inputs::random(3000, 13);
  for (uint8_t& c : noise) c = static_cast<uint8_t>(' ' + c % 90);
  b.insert(b.end(), noise.begin(), noise.end());
  return b;
}

class SixpackRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SixpackRoundTrip, DecodesToTheInput) {
  const RoundTrip& c = GetParam();
  Bytes input = c.make();
  Bytes stream = compress(input);
  if (c.against_reference) {
    sixpack_reference::Trace trace;
    Bytes expected = sixpack_reference::compress(input, &trace);
    EXPECT_TRUE(stream == expected) << "stream differs from the step-by-step compressor";
    EXPECT_EQ(trace.binary_input, c.binary);
    EXPECT_EQ(trace.word_list_at_start, c.word_list_at_start);
    EXPECT_EQ(trace.word_list_ended_at >= 0, c.word_list_ends);
  }
  // An independent decoder, which also tells what the tree went through.
  sixpack_reference::Decoded plain = sixpack_reference::decode(stream);
  EXPECT_TRUE(plain.complete);
  EXPECT_TRUE(plain.bytes == input);
  EXPECT_EQ(plain.halvings > 0, c.halves);
  EXPECT_EQ(plain.root_jumps_over_2000 > 0, c.jumps_2000);
  Expanded back = expand(stream);
  EXPECT_EQ(back.status, kSixpackComplete);
  EXPECT_TRUE(back.bytes == input);
}

using namespace sixpack_inputs;  // NOLINT: the generators read better unqualified here

INSTANTIATE_TEST_SUITE_P(
    Cases, SixpackRoundTrip,
    ::testing::Values(
        // name, input, reference, binary, word list at start, word list ends, halves, jumps
        RoundTrip{"one_byte_high", [] { return Bytes{0xC8}; }, true, false, false, false, false,
                  false},
        RoundTrip{"two_bytes", [] { return of("ab"); }, true, false, false, false, false, false},
        RoundTrip{"four_bytes", [] { return of("abab"); }, true, false, false, false, false, false},
        RoundTrip{"text", [] { return text(3000); }, true, false, false, false, false, false},
        // The ring wraps five times.
        RoundTrip{"text_past_ring", [] { return text(110000); }, true, false, false, false, true,
                  false},
        RoundTrip{"binary", [] { return binary(60000); }, true, true, false, false, true, false},
        RoundTrip{"random", [] { return random(40000); }, true, true, false, false, true, false},
        // Word-list mode holds while the list compresses well...
        RoundTrip{"word_list", [] { return word_list(30000); }, true, false, true, false, true,
                  false},
        // ...and ends where it stops paying.
        RoundTrip{"word_list_then_noise", word_list_then_noise, true, false, true, true, true,
                  false},
        // Only look-ahead bytes make an input binary.
        RoundTrip{"high_byte_in_first_three", [] { return text_with_byte_at(2, 0xE9); }, true,
                  false, false, false, false, false},
        RoundTrip{"high_byte_at_66", [] { return text_with_byte_at(66, 0xE9); }, true, true, false,
                  false, false, false},
        RoundTrip{"high_byte_at_67", [] { return text_with_byte_at(67, 0xE9); }, true, false, false,
                  false, false, false},
        RoundTrip{"short_match_far_text", [] { return short_match_at_gap_1360(false); }, true,
                  false, false, false, true, false},
        RoundTrip{"short_match_far_binary", [] { return short_match_at_gap_1360(true); }, true,
                  true, false, false, true, false},
        RoundTrip{"long_chains_text", [] { return two_values(30000, 'a'); }, true, false, false,
                  false, true, false},
        RoundTrip{"long_match_past_the_depth", long_match_past_the_depth, true, false, false, false,
                  false, false},
        RoundTrip{"repeats_past_the_ring", repeats_past_the_ring, true, false, false, false, true,
                  false},
        RoundTrip{"long_chains_binary", [] { return two_values(12000, 0x80); }, true, true, false,
                  false, false, false},
        // Runs long enough for one copy leaf to sit under the root while the
        // root stands still, then a pass that leaps over 2000.
        RoundTrip{"long_runs", [] { return runs(150000, 2); }, false, false, false, false, false,
                  true}),
    [](const ::testing::TestParamInfo<RoundTrip>& p) { return p.param.name; });

// Where the input ends decides what the last searches see: around the ring
// filling up (the first position leaving, at once or never), and around the
// 2^15 and 2^16 bytes the compressor counts positions in.
TEST(SixpackCompressor, MatchesThePlainOneWhereverTheInputEnds) {
  const size_t ring = 21903;
  const size_t sizes[] = {ring - 1, ring,  ring + 1, ring + 2, ring + 64, ring + 67,
                          32767,    32768, 32769,    65535,    65536,     65537};
  const Bytes long_text = sixpack_inputs::text(65537, 41);
  const Bytes long_binary = sixpack_inputs::binary(65537, 42);
  for (const Bytes* source : {&long_text, &long_binary}) {
    for (size_t size : sizes) {
      Bytes input(source->begin(), source->begin() + static_cast<long>(size));
      Bytes stream = compress(input);
      EXPECT_TRUE(stream == sixpack_reference::compress(input))
          << (source == &long_text ? "text" : "binary") << " of " << size << " bytes";
    }
  }
}

// The input ends with bytes last seen nearly a ring back: the positions
// that still hold them must stay in the chains once nothing more is read.
TEST(SixpackCompressor, NothingLeavesTheChainsOnceTheInputEnds) {
  const Bytes noise = sixpack_inputs::random(21900, 43);
  for (size_t from = 40; from < 80; from += 3) {
    Bytes input = noise;
    input.insert(input.end(), noise.begin() + static_cast<long>(from),
                 noise.begin() + static_cast<long>(from) + 64);
    EXPECT_TRUE(compress(input) == sixpack_reference::compress(input)) << "tail from " << from;
  }
}

// --- Streams built symbol by symbol, for what the compressor never writes. ---

struct StreamBuilder {
  SixpackModel model;
  MemoryOutStream out;
  SixpackBitWriter writer;
  StreamBuilder() {
    EXPECT_TRUE(sixpack_model_allocate(&model));
    init_sixpack_model(&model);
    memory_out_init(&out, 1 << 20);
    sixpack_writer_init(&writer, &out.out);
  }
  ~StreamBuilder() {
    memory_out_release(&out);
    sixpack_model_release(&model);
  }
  void symbol(int s) {
    encode_symbol(
        &model, [this](uint32_t code, int n) { sixpack_put_code(&writer, code, n); }, s);
  }
  void literal(uint8_t b) { symbol(b); }
  // Copy of `length` bytes in `range` with extra bits `value`.
  void copy(int range, int length, int value) {
    symbol(kSixpackFirstCopy + kSixpackLengthsPerRange * range + length - kSixpackMinCopy);
    sixpack_put_bits(&writer, value, range_bits[range]);
  }
  Bytes finish() {
    symbol(kSixpackEndSymbol);
    sixpack_finish_output(&writer);
    return Bytes(out.data, out.data + memory_out_size(&out));
  }
};

TEST(SixpackDecoder, CopyFromExactlyRingSizeBack) {
  StreamBuilder b;
  Bytes expected;
  for (int i = 0; i < 21903; ++i) {
    uint8_t v = static_cast<uint8_t>(i * 7 + i / 256);
    b.literal(v);
    expected.push_back(v);
  }
  b.copy(5, 64, 16383);  // back = 16383 + 64 + 5456 = 21903
  expected.insert(expected.end(), expected.begin(), expected.begin() + 64);
  Expanded back = expand(b.finish());
  EXPECT_EQ(back.status, kSixpackComplete);
  EXPECT_TRUE(back.bytes == expected);
}

TEST(SixpackDecoder, CopyBeforeTheFirstByteGivesZeros) {
  StreamBuilder b;
  b.literal('x');
  b.copy(2, 10, 7);  // 97 bytes back, 96 before the first byte
  b.literal('y');
  Bytes expected = {'x'};
  expected.insert(expected.end(), 10, 0);
  expected.push_back('y');
  Expanded back = expand(b.finish());
  EXPECT_EQ(back.status, kSixpackComplete);
  EXPECT_TRUE(back.bytes == expected);
}

TEST(SixpackDecoder, BytesAfterTheEndSymbolAreIgnored) {
  Bytes input = text(5000);
  Bytes stream = compress(input);
  stream.insert(stream.end(), {0xFF, 0x00, 0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  Expanded back = expand(stream);
  EXPECT_EQ(back.status, kSixpackComplete);
  EXPECT_TRUE(back.bytes == input);
}

TEST(SixpackDecoder, SecondRunStartsAfresh) {
  Bytes input = text(30000);
  Bytes stream = compress(input);
  SixpackDecodeTree tree;
  Expanded first = expand(stream, &tree);
  Expanded second = expand(stream, &tree);
  EXPECT_TRUE(first.bytes == input);
  EXPECT_TRUE(second.bytes == input);
}

// Every cut before the end symbol is noticed, wherever it falls (in a code,
// in extra bits, between symbols), and what came out is a prefix.
struct CutInput {
  const char* name;
  Bytes (*make)();
};
void PrintTo(const CutInput& c, std::ostream* os) { *os << c.name; }

class SixpackCuts : public ::testing::TestWithParam<CutInput> {};

TEST_P(SixpackCuts, EveryCutStopsShort) {
  const Bytes input = GetParam().make();
  Bytes stream = compress(input);
  for (size_t cut = 0; cut < stream.size(); ++cut) {
    Bytes part(stream.begin(), stream.begin() + static_cast<long>(cut));
    Expanded back = expand(part);
    ASSERT_EQ(back.status, kSixpackCutShort) << "cut at " << cut;
    ASSERT_LE(back.bytes.size(), input.size());
    ASSERT_TRUE(std::equal(back.bytes.begin(), back.bytes.end(), input.begin())) << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SixpackCuts,
                         ::testing::Values(CutInput{"text_then_run",
                                                    [] {
                                                      Bytes b = text(2500, 3);
                                                      b.insert(b.end(), 300, 'z');
                                                      return b;
                                                    }},
                                           // Codes past the table's eight levels.
                                           CutInput{"binary", [] { return binary(2500, 4); }},
                                           CutInput{"random", [] { return random(1500, 5); }}),
                         [](const ::testing::TestParamInfo<CutInput>& p) { return p.param.name; });

// --- The file-level entries. ---

class SixpackFiles : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path(const char* name) const { return dir.path(name); }
};

TEST_F(SixpackFiles, MethodZeroThroughTheDispatcher) {
  Bytes input = text(50000, 6);
  dir.write("stream", compress(input));
  CapturedRun run;
  DecodeResult result =
      decode_file(run.env(), kMethodSixpack, path("stream").c_str(), path("out").c_str());
  EXPECT_EQ(result.status, kDecodeDone);
  EXPECT_EQ(result.message, DecodeMessage::kNone);
  EXPECT_TRUE(read_file(path("out")) == input);
  EXPECT_EQ(run.out(), "");
  EXPECT_EQ(run.err(), "");
}

TEST_F(SixpackFiles, MissingSourceFailsQuietly) {
  CapturedRun run;
  DecodeResult result = decode_sixpack(run.env(), path("absent").c_str(), path("out").c_str());
  EXPECT_EQ(result.status, kDecodeFailed);
  EXPECT_EQ(result.message, DecodeMessage::kNone);
  EXPECT_FALSE(dir.exists("out"));
  EXPECT_EQ(run.out(), "");
}

TEST_F(SixpackFiles, UnwritableDestinationFailsQuietly) {
  dir.write("stream", compress(of("abc")));
  CapturedRun run;
  DecodeResult result = decode_sixpack(run.env(), path("stream").c_str(), dir.path().c_str());
  EXPECT_EQ(result.status, kDecodeFailed);
  EXPECT_EQ(result.message, DecodeMessage::kNone);
  EXPECT_EQ(run.out(), "");
}

// The decoder says the run ends and returns; the program's end of the run
// then removes the output it was writing.
TEST_F(SixpackFiles, CutStreamEndsTheRunAndRemovesTheOutput) {
  Bytes stream = compress(text(20000));
  stream.resize(stream.size() / 2);
  dir.write("stream", stream);
  std::string source = path("stream"), destination = path("out");
  CapturedRun run;
  cleanup_watch_output(run.run(), destination.c_str());
  DecodeResult result = decode_sixpack(run.env(), source.c_str(), destination.c_str());
  EXPECT_EQ(result.status, kDecodeRunEnds);
  EXPECT_EQ(result.message, DecodeMessage::kSixpackCut);
  // The decoder itself prints nothing; the program prints its words.
  EXPECT_EQ(run.err(), "");
  print_decode_message(run.console(), &result);
  EXPECT_EQ(run.err(), " UNEXPECTED END OF FILE\n");
  EXPECT_EQ(run.out(), "");
  EXPECT_TRUE(cleanup_output_written(run.run()));
  EXPECT_TRUE(dir.exists("out"));
  EXPECT_EXIT(end_run_with_failure(run.run()), ::testing::ExitedWithCode(1), "");
  EXPECT_FALSE(dir.exists("out"));
}

// The same through the stream core: the bytes of the whole symbols come out.
TEST(SixpackStream, CutStreamEndsTheRun) {
  Bytes input = text(20000);
  Bytes stream = compress(input);
  stream.resize(stream.size() / 2);
  ConsoleCapture console;
  MemoryInStream in;
  memory_in_init(&in, stream.data(), stream.size());
  MemoryOutStream out;
  memory_out_init(&out, 1 << 20);
  DecodeResult result = sixpack_decode_stream(console.console(), &in.in,
                                              static_cast<int64_t>(stream.size()), &out.out);
  EXPECT_EQ(result.status, kDecodeRunEnds);
  EXPECT_EQ(result.message, DecodeMessage::kSixpackCut);
  Bytes kept(out.data, out.data + memory_out_size(&out));
  memory_out_release(&out);
  EXPECT_EQ(console.err(), "");
  EXPECT_EQ(console.out(), "");
  EXPECT_GT(kept.size(), 0u);
  EXPECT_LT(kept.size(), input.size());
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), input.begin()));
}

TEST_F(SixpackFiles, CompressFileMatchesMemory) {
  Bytes input = binary(40000);
  dir.write("in", input);
  ConsoleCapture console;
  ASSERT_EQ(compress_sixpack(console.console(), path("in").c_str(), path("stream").c_str()), 0);
  EXPECT_TRUE(read_file(path("stream")) == compress(input));
}

TEST_F(SixpackFiles, CompressMissingSourceIsReported) {
  ConsoleCapture console;
  EXPECT_EQ(compress_sixpack(console.console(), path("absent").c_str(), path("stream").c_str()), 1);
  EXPECT_EQ(console.out(), "Error: Can't open " + path("absent") + " for read\n");
}

// The CLI: raw streams both ways, and a cut stream's exit.
TEST_F(SixpackFiles, CommandLineEncodeAndDecode) {
  dir.write("in", of("abcabcabc"));
  std::string cli = TOVRA_CLI_PATH;
  ASSERT_EQ(system((cli + " encode sixpack " + path("in") + " " + path("stream")).c_str()), 0);
  EXPECT_EQ(to_hex(read_file(path("stream"))), "6B46C2EC0D0208");
  ASSERT_EQ(system((cli + " decode 0 " + path("stream") + " " + path("out")).c_str()), 0);
  EXPECT_EQ(dir.read("out"), "abcabcabc");

  dir.write("cut", from_hex("6B46C2EC0D"));
  int status = system(
      (cli + " decode 0 " + path("cut") + " " + path("cut_out") + " 2>" + path("err")).c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(dir.read("err"), " UNEXPECTED END OF FILE\n");
  EXPECT_FALSE(dir.exists("cut_out"));
}

// A source that cannot be read (here a directory) is reported, not encoded.
TEST_F(SixpackFiles, CommandLineEncodeRefusesAnUnreadableSource) {
  std::string cli = TOVRA_CLI_PATH;
  ASSERT_EQ(mkdir(path("folder").c_str(), 0755), 0);
  int status = system(
      (cli + " encode sixpack " + path("folder") + " " + path("stream") + " 2>" + path("err"))
          .c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(dir.read("err"), "tovra encode: " + path("folder") + ": Is a directory\n");
  EXPECT_FALSE(dir.exists("stream"));
}

}  // namespace
