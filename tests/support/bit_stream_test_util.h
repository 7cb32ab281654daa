// Helpers shared by the tests of the decoders that read bit streams (methods 3 to 6).
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "common/stream.h"
#include "methods/bit_reader.h"
#include "methods/method_table.h"
#include "sfx/reports.h"
#include "support/bit_writer.h"
#include "support/captured_run.h"
#include "support/console_capture.h"
#include "support/temp_dir.h"

namespace bit_stream_test {

using Bytes = std::vector<uint8_t>;

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The lines of show_progress calls with these byte counts done, as the console prints them.
inline std::string progress_lines(std::initializer_list<int32_t> done, int32_t total) {
  std::string lines;
  for (int32_t d : done) {
    char line[64];
    snprintf(line, sizeof line, "\r[%-4ld/%-4ld]", static_cast<long>(d / 1024),
             static_cast<long>(total / 1024));
    lines += line;
  }
  return lines;
}

// Each stream decodes to "abab": two literals and a copy of two from position
// 0, or, in methods 4 and 5, two literals and two indexes.
struct MethodStream {
  int16_t method;
  Bytes stream;
  std::string progress;  // what the decoder prints on the way
};

// One stream for each of methods 3, 4, 5 and 6, in that order.
inline std::vector<MethodStream> abab_streams() {
  BitWriter m3, m6, history;
  m3.put(4, 32).put(3, 8).put(2, 8);                    // N, P, L
  m3.put(1, 1).put('a', 8).put(1, 1).put('b', 8);       // flag, literal, twice
  m3.put(0, 1).put(0, 3).put(2, 2);                     // flag, position, length
  m6.put(4, 32).put(9, 8).put(2, 8);                    // N, P, L
  m6.put('a', 9).put('b', 9);                           // literal codes
  m6.put(256, 9).put(2, 2);                             // copy code of position 0, length
  history.put(4, 32).put(1, 8);                         // N, K
  history.put(1, 1).put('a', 8).put(1, 1).put('b', 8);  // flag, literal, twice
  history.put(0, 1).put(0, 1).put(0, 1).put(1, 1);      // flag, index, twice
  const std::string once = progress_lines({0}, 0);
  return {{kMethodWindow, m3.bytes(), once},
          {kMethodHistory, history.bytes(), once},
          {kMethodLiteralHistory, history.bytes(), once},
          {kMethodCodedWindow, m6.bytes(), once}};
}

// `console`: the progress marks, then the result's words as the program
// prints them when the decoder returns.
struct Decoded {
  int16_t status;
  Bytes output;
  std::string console;
  std::string error;  // standard error
};

// Runs a decoder core on `stream` in memory.
inline Decoded decode_in_memory(BitStreamDecoder decode, const Bytes& stream) {
  ConsoleCapture console;
  MemoryInStream in;
  memory_in_init(&in, stream.data(), stream.size());
  BitReader reader;
  bit_reader_init(&reader, &in.in);
  MemoryOutStream out;
  memory_out_init(&out, size_t{1} << 26);
  DecodeResult decoded = decode(console.console(), &reader, &out.out);
  print_decode_message(console.console(), &decoded);
  Decoded result{decoded.status, Bytes(out.data, out.data + memory_out_size(&out)), console.out(),
                 console.err()};
  memory_out_release(&out);
  return result;
}

// Runs `stream` through decode_file, file to file, in `dir`.
inline Decoded decode_through_files(int16_t method, const Bytes& stream, const TempDir& dir) {
  dir.write("stream", stream);
  CapturedRun run;
  DecodeResult decoded =
      decode_file(run.env(), method, dir.path("stream").c_str(), dir.path("out").c_str());
  print_decode_message(run.console(), &decoded);
  std::string out = dir.read("out");
  return Decoded{decoded.status, Bytes(out.begin(), out.end()), run.out(), run.err()};
}

}  // namespace bit_stream_test
