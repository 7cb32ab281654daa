// Helpers shared by the tests of the decoders that read bit streams (methods 3 to 6).
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "common/stream.h"
#include "methods/bit_file.h"
#include "methods/registry.h"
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

struct Decoded {
  int16_t status;
  Bytes output;
  std::string console;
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
  int16_t status = decode(console.console(), &reader, &out.out);
  Decoded result{status, Bytes(out.data, out.data + memory_out_size(&out)), console.out()};
  memory_out_release(&out);
  return result;
}

// Runs `stream` through decode_file, file to file, in `dir`.
inline Decoded decode_through_files(int16_t method, const Bytes& stream, const TempDir& dir) {
  dir.write("stream", stream);
  CapturedRun run;
  int16_t status =
      decode_file(run.env(), method, dir.path("stream").c_str(), dir.path("out").c_str());
  std::string out = dir.read("out");
  return Decoded{status, Bytes(out.begin(), out.end()), run.out()};
}

}  // namespace bit_stream_test
