// The two ways into the decoders: a stream into a sink (the CLI, solid bodies
// in memory) and a file into a file (the program). For every method they must
// give the same status, bytes and console text, ANALYZE wrappers included.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "methods/method_table.h"
#include "sfx/reports.h"
#include "support/bit_stream_test_util.h"
#include "support/console_capture.h"
#include "support/sfx_fixture.h"
#include "support/temp_dir.h"

namespace {

struct Result {
  int16_t status;
  std::string output;
  std::string console;
};

Result in_memory(int16_t method, const Bytes& stream) {
  ConsoleCapture console;
  MemoryInStream in;
  memory_in_init(&in, stream.data(), stream.size());
  MemoryOutStream out;
  memory_out_init(&out, 1 << 20);
  DecodeResult decoded = decode_stream(console.console(), method, &in.in,
                                       static_cast<int64_t>(stream.size()), &out.out);
  print_decode_message(console.console(), &decoded);
  Result r{decoded.status, std::string(out.data, out.data + memory_out_size(&out)),
           console.out() + console.err()};
  memory_out_release(&out);
  return r;
}

Result through_files(int16_t method, const Bytes& stream) {
  TempDir dir;
  ScopedChdir here(dir.path());  // ANALYZE takes its temporaries here
  bit_stream_test::Decoded d = bit_stream_test::decode_through_files(method, stream, dir);
  Result r{d.status, std::string(d.output.begin(), d.output.end()), d.console + d.error};
  // Nothing of the run stays behind but its source and its output.
  std::set<std::string> left = dir.entries();
  left.erase("stream");
  left.erase("out");
  EXPECT_TRUE(left.empty()) << *left.begin();
  return r;
}

TEST(DecodeEntries, StreamAndFileAgree) {
  const std::vector<bit_stream_test::MethodStream> abab = bit_stream_test::abab_streams();
  const Bytes& window = abab[0].stream;
  const Bytes sixpack = encoded(kMethodSixpack, "abcabcabc");
  Bytes cut_sixpack(sixpack.begin(), sixpack.end() - 2);
  struct Case {
    const char* name;
    int16_t method;
    Bytes stream;
    int16_t status;
    std::string output;
  };
  const Case cases[] = {
      {"sixpack", kMethodSixpack, sixpack, 0, "abcabcabc"},
      {"rle1", kMethodZeroEscapeRle, encoded(kMethodZeroEscapeRle, "aaaaaaab"), 0, "aaaaaaab"},
      {"rle2", kMethodEscapeByteRle, encoded(kMethodEscapeByteRle, "aaaaaaab"), 0, "aaaaaaab"},
      {"window", kMethodWindow, window, 0, "abab"},
      {"history", kMethodHistory, abab[1].stream, 0, "abab"},
      {"literal history", kMethodLiteralHistory, abab[2].stream, 0, "abab"},
      {"coded window", kMethodCodedWindow, abab[3].stream, 0, "abab"},
      {"analyze of sixpack", kMethodAnalyze, analyze_wrapped(kMethodSixpack, sixpack), 0,
       "abcabcabc"},
      {"analyze of analyze of rle1", kMethodAnalyze,
       analyze_wrapped(kMethodAnalyze, analyze_wrapped(kMethodZeroEscapeRle, to_bytes("xy"))), 0,
       "xy"},
      {"analyze of window", kMethodAnalyze, analyze_wrapped(kMethodWindow, window), 0, "abab"},
      // Failures: a cut stream says the run ends, a method without a decoder
      // and a wrapper too short for its word fail at once.
      {"cut sixpack", kMethodSixpack, cut_sixpack, kDecodeRunEnds, ""},
      {"analyze of a cut sixpack", kMethodAnalyze, analyze_wrapped(kMethodSixpack, cut_sixpack),
       kDecodeRunEnds, ""},
      {"stored", kMethodStored, to_bytes("raw"), 1, ""},
      {"method 7", 7, to_bytes("raw"), 1, ""},
      {"analyze of method 7", kMethodAnalyze, analyze_wrapped(7, to_bytes("raw")), 1, ""},
      {"analyze cut in its word", kMethodAnalyze, Bytes{0x00, 0x00, 0xAB}, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result memory = in_memory(c.method, c.stream);
    Result files = through_files(c.method, c.stream);
    EXPECT_EQ(memory.status, c.status);
    EXPECT_EQ(files.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(memory.output, c.output);
      EXPECT_EQ(files.output, c.output);
    }
    EXPECT_EQ(memory.output, files.output);
    EXPECT_EQ(memory.console, files.console);
  }
}

}  // namespace
