// Methods 3 to 6 on hostile streams. The first byte picks the method, the rest
// is the stream. Whatever the stream, a decoder must stop, stay inside its
// buffers, produce no more than the byte count of the header, and all of it
// when it reports success.
#include <stddef.h>
#include <stdint.h>

#include "common/console.h"
#include "methods/bit_file.h"
#include "methods/history/history_decoder.h"
#include "common/stream.h"
#include "methods/window/window_decoder.h"

namespace {

// Larger byte counts only take longer to decode.
constexpr uint32_t kMaxCount = 1 << 20;
constexpr size_t kWindowHeader = 6;   // N, P, L
constexpr size_t kHistoryHeader = 5;  // N, K

void silent_write(void*, int, const char*, size_t) {}
void silent_flush(void*) {}
int no_key(void*) { return -1; }
const ConsoleHooks kSilent = {silent_write, silent_flush, no_key, nullptr};

uint32_t big_endian_32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

bool zero_sized(uint32_t width) { return width >= 16 && width < 32; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int method = 3 + data[0] % 4;
  const uint8_t* stream = data + 1;
  const size_t length = size - 1;
  const bool window = method == 3 || method == 6;
  const size_t header = window ? kWindowHeader : kHistoryHeader;
  if (length >= header) {
    uint32_t count = big_endian_32(stream);
    if (count > kMaxCount) return 0;
    // Buffers of 16-bit size 0 end a window decoder's run (the process).
    if (window &&
        (zero_sized(stream[4]) || zero_sized(stream[5]) || (method == 6 && stream[4] == 8)))
      return 0;
  }
  console_set_hooks(&kSilent);
  MemoryInStream in;
  memory_in_init(&in, stream, length);
  BitReader reader;
  bit_reader_init(&reader, &in.in);
  MemoryOutStream out;
  memory_out_init(&out, kMaxCount + 1);
  BitStreamDecoder decode = method == 3   ? window_decode
                            : method == 4 ? history_decode
                            : method == 5 ? literal_history_decode
                                          : coded_window_decode;
  int16_t status = decode(&reader, &out.out);
  size_t produced = memory_out_size(&out) + out.dropped;
  memory_out_release(&out);
  console_set_hooks(nullptr);
  if (status != 0 && status != 1) __builtin_trap();
  if (length >= header) {
    uint32_t count = big_endian_32(stream);
    if (produced > count || (status == 0 && produced != count)) __builtin_trap();
  } else if (status == 0 || produced != 0) {
    __builtin_trap();  // a cut header writes nothing and fails
  }
  return 0;
}
