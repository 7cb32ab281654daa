// The two ways into the decoders: a stream into a sink (the CLI, solid bodies
// in memory) and a file into a file (the program). For every method they must
// give the same status, bytes and console text, ANALYZE wrappers included.
#include "methods/registry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "methods/encoders.h"
#include "support/bit_writer.h"
#include "support/captured_run.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes encoded(int16_t method, const std::string& plain) {
  Bytes out;
  EXPECT_TRUE(encode_buffer(method, text(plain), &out));
  return out;
}

// The four-byte word of the ANALYZE wrapper, then the wrapped stream.
Bytes wrapped(int16_t method, const Bytes& stream) {
  const uint16_t m = static_cast<uint16_t>(method);
  Bytes out;
  out.reserve(4 + stream.size());
  for (uint8_t b :
       {static_cast<uint8_t>(m), static_cast<uint8_t>(m >> 8), uint8_t{0xAB}, uint8_t{0xCD}})
    out.push_back(b);
  for (uint8_t b : stream) out.push_back(b);
  return out;
}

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
  int16_t status = decode_stream(console.console(), method, &in.in,
                                 static_cast<int64_t>(stream.size()), &out.out);
  Result r{status, std::string(out.data, out.data + memory_out_size(&out)), console.out()};
  memory_out_release(&out);
  return r;
}

Result through_files(int16_t method, const Bytes& stream) {
  TempDir dir;
  ScopedChdir here(dir.path());  // ANALYZE takes its temporaries here
  dir.write("stream", stream);
  CapturedRun run;
  int16_t status = decode_file(run.env(), method, "stream", "out");
  Result r{status, dir.read("out"), run.out()};
  // Nothing of the run stays behind but its source and its output.
  std::set<std::string> left = dir.entries();
  left.erase("stream");
  left.erase("out");
  EXPECT_TRUE(left.empty()) << *left.begin();
  return r;
}

TEST(DecodeEntries, StreamAndFileAgree) {
  BitWriter window, history, coded;
  window.put(4, 32).put(3, 8).put(2, 8);                // N, P, L
  window.put(1, 1).put('a', 8).put(1, 1).put('b', 8);   // two literals
  window.put(0, 1).put(0, 3).put(2, 2);                 // a copy of two from 0
  history.put(4, 32).put(1, 8);                         // N, K
  history.put(1, 1).put('a', 8).put(1, 1).put('b', 8);  // two literals
  history.put(0, 1).put(0, 1).put(0, 1).put(1, 1);      // two indexes
  coded.put(4, 32).put(9, 8).put(2, 8);                 // N, P, L
  coded.put('a', 9).put('b', 9).put(256, 9).put(2, 2);  // literals, a copy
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
      {"window", kMethodWindow, window.bytes(), 0, "abab"},
      {"history", kMethodHistory, history.bytes(), 0, "abab"},
      {"literal history", kMethodLiteralHistory, history.bytes(), 0, "abab"},
      {"coded window", kMethodCodedWindow, coded.bytes(), 0, "abab"},
      {"analyze of sixpack", kMethodAnalyze, wrapped(kMethodSixpack, sixpack), 0, "abcabcabc"},
      {"analyze of analyze of rle1", kMethodAnalyze,
       wrapped(kMethodAnalyze, wrapped(kMethodZeroEscapeRle, text("xy"))), 0, "xy"},
      {"analyze of window", kMethodAnalyze, wrapped(kMethodWindow, window.bytes()), 0, "abab"},
      // Failures: a cut stream says the run ends, a method without a decoder
      // and a wrapper too short for its word fail at once.
      {"cut sixpack", kMethodSixpack, cut_sixpack, kDecodeRunEnds, ""},
      {"analyze of a cut sixpack", kMethodAnalyze, wrapped(kMethodSixpack, cut_sixpack),
       kDecodeRunEnds, ""},
      {"stored", kMethodStored, text("raw"), 1, ""},
      {"method 7", 7, text("raw"), 1, ""},
      {"analyze of method 7", kMethodAnalyze, wrapped(7, text("raw")), 1, ""},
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
