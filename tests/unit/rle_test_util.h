// Helpers shared by the run-length decoder and encoder tests.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "common/stream.h"
#include "methods/method_table.h"
#include "methods/rle/decoder.h"
#include "sfx/reports.h"
#include "support/console_capture.h"

namespace rle_test {

using Bytes = std::vector<uint8_t>;

// "00 FF 41" -> {0x00, 0xFF, 0x41}.
inline Bytes hex(const std::string& text) {
  Bytes bytes;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return bytes;
}

inline Bytes repeat(uint8_t value, size_t count) { return Bytes(count, value); }

inline Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// One show_progress line, as the console prints it.
inline std::string progress_line(int64_t done, int64_t total) {
  char line[64];
  snprintf(line, sizeof line, "\r[%-4ld/%-4ld]", static_cast<long>(done / 1024),
           static_cast<long>(total / 1024));
  return line;
}

// The progress lines that `tokens` tokens give: counts 2, 1026, 2050, ...
inline std::string progress_for(uint64_t tokens, int64_t total) {
  std::string text;
  for (uint64_t count = 2; count <= tokens; count += 1024) text += progress_line(count, total);
  return text;
}

struct Decoded {
  int16_t status;
  Bytes output;
  std::string console;
};

// Decodes `stream` with the in-memory core of `method`, progress total `size`.
inline Decoded decode_in_memory(int16_t method, const Bytes& stream, int32_t size) {
  ConsoleCapture console;
  MemoryInStream in;
  MemoryOutStream out;
  memory_in_init(&in, stream.data(), stream.size());
  memory_out_init(&out, size_t{1} << 26);
  DecodeResult decoded =
      (method == kMethodZeroEscapeRle ? zero_escape_rle_decode : escape_byte_rle_decode)(
          console.console(), &in.in, size, &out.out);
  // As the program shows it: the words after the progress marks.
  print_decode_message(console.console(), &decoded);
  Decoded result{decoded.status, Bytes(out.data, out.data + memory_out_size(&out)), console.out()};
  memory_out_release(&out);
  return result;
}

inline Decoded decode_in_memory(int16_t method, const Bytes& stream) {
  return decode_in_memory(method, stream, static_cast<int32_t>(stream.size()));
}

}  // namespace rle_test
