// Methods 3 to 6 on hostile streams. The first byte picks the method, the rest
// is the stream. Whatever the stream, a decoder must stop, stay inside its
// buffers, produce no more than the byte count of the header, and all of it
// when it reports success. A window decoder whose buffers get 16-bit sizes of
// 0 reports out of memory and says the run ends, having written nothing; no
// other stream may say so. Every failure has its words.
#include <stddef.h>
#include <stdint.h>

#include "common/console.h"
#include "common/stream.h"
#include "methods/bit_reader.h"
#include "methods/history/decoder.h"
#include "methods/method_table.h"
#include "methods/window/decoder.h"

namespace {

// Larger byte counts only take longer to decode.
constexpr uint32_t kMaxCount = 1 << 20;
constexpr size_t kWindowHeader = 6;   // N, P, L
constexpr size_t kHistoryHeader = 5;  // N, K

const Console kSilent = silent_console();

uint32_t big_endian_32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

bool zero_sized(uint32_t width) { return width >= 16 && width < 32; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int method = kMethodWindow + data[0] % 4;
  const uint8_t* stream = data + 1;
  const size_t length = size - 1;
  const bool window = method == kMethodWindow || method == kMethodCodedWindow;
  const size_t header = window ? kWindowHeader : kHistoryHeader;
  if (length >= header && big_endian_32(stream) > kMaxCount) return 0;
  MemoryInStream in;
  memory_in_init(&in, stream, length);
  BitReader reader;
  bit_reader_init(&reader, &in.in);
  MemoryOutStream out;
  memory_out_init(&out, kMaxCount + 1);
  BitStreamDecoder decode = method == kMethodWindow           ? window_decode
                            : method == kMethodHistory        ? history_decode
                            : method == kMethodLiteralHistory ? literal_history_decode
                                                              : coded_window_decode;
  DecodeResult result = decode(&kSilent, &reader, &out.out);
  const int16_t status = result.status;
  if ((status == kDecodeDone) != (result.message == DecodeMessage::kNone)) __builtin_trap();
  size_t produced = memory_out_size(&out) + out.dropped;
  memory_out_release(&out);
  // Buffers of 16-bit size 0 in a window header that is whole and in range
  // (widths below 32; method 6: positions of 8 to 15 bits) run out of memory.
  const bool whole = window && length >= header;
  const uint32_t p = whole ? stream[4] : 0, l = whole ? stream[5] : 0;
  const bool in_range = p < 32 && l < 32 && (method == kMethodWindow || (p >= 8 && p <= 15));
  const bool empty_buffer =
      zero_sized(p) || zero_sized(l) || (method == kMethodCodedWindow && p == 8);
  const bool out_of_memory = whole && in_range && empty_buffer;
  if ((status == kDecodeRunEnds) != out_of_memory) __builtin_trap();
  if (out_of_memory) {
    if (produced != 0 || result.message != DecodeMessage::kOutOfMemory) __builtin_trap();
    return 0;
  }
  if (status != 0 && status != 1) __builtin_trap();
  if (length >= header) {
    uint32_t count = big_endian_32(stream);
    if (produced > count || (status == 0 && produced != count)) __builtin_trap();
  } else if (status == 0 || produced != 0) {
    __builtin_trap();  // a cut header writes nothing and fails
  }
  return 0;
}
