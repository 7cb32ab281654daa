// Byte streams that the codecs read and write. A codec core works on these so
// that the path-level decoder entries, the tests, the benchmarks and the fuzzers
// can all drive it: from a file, or in memory.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// Buffered input. Hot loops read `next` up to `end` directly and call `refill`
// only when the buffer is used up. refill returns false at the end of the input
// (a read error counts as the end); otherwise next < end afterwards.
struct InStream {
  const uint8_t* next;
  const uint8_t* end;
  bool (*refill)(InStream* in);
  void* context;
};

// Next byte 0..255, or -1 at the end of the input.
inline int stream_get(InStream* in) {
  if (in->next == in->end && !in->refill(in)) return -1;
  return *in->next++;
}

// Buffered output. `next` up to `end` is free room; `drain` hands the buffered
// bytes on (to a file, to memory, or away past a memory sink's limit) and always
// leaves room again. Write failures never reach the codec, as the decoders do
// not act on them; a file sink remembers them.
struct OutStream {
  uint8_t* next;
  uint8_t* end;
  void (*drain)(OutStream* out);
  void* context;
};

inline void stream_put(OutStream* out, uint8_t byte) {
  if (out->next == out->end) out->drain(out);
  *out->next++ = byte;
}
void stream_write(OutStream* out, const uint8_t* data, size_t count);
void stream_fill(OutStream* out, uint8_t byte, size_t count);

// --- File streams: blocks of kFileStreamBuffer bytes through stdio. ---
constexpr size_t kFileStreamBuffer = 16384;

struct FileInStream {
  InStream in;
  FILE* file;
  uint8_t buffer[kFileStreamBuffer];
};
void file_in_init(FileInStream* stream, FILE* file);

struct FileOutStream {
  OutStream out;
  FILE* file;
  bool write_failed;
  uint8_t buffer[kFileStreamBuffer];
};
void file_out_init(FileOutStream* stream, FILE* file);
// Hands the buffered bytes to the file; the caller closes it.
void file_out_finish(FileOutStream* stream);

// --- Memory streams. ---
struct MemoryInStream {
  InStream in;
};
void memory_in_init(MemoryInStream* stream, const uint8_t* data, size_t size);

// Grows on the heap up to `limit` bytes; what comes after is counted in
// `dropped` and discarded, so hostile input cannot exhaust memory.
struct MemoryOutStream {
  OutStream out;
  uint8_t* data;
  size_t capacity;
  size_t limit;
  size_t dropped;
  bool in_scratch;
  uint8_t scratch[256];
};
void memory_out_init(MemoryOutStream* stream, size_t limit);
// Bytes kept so far (at most `limit`).
size_t memory_out_size(const MemoryOutStream* stream);
void memory_out_release(MemoryOutStream* stream);

// Keeps nothing but the number of bytes: a codec's own speed, without copying.
struct CountingOutStream {
  OutStream out;
  uint64_t counted;  // bytes drained so far
  uint8_t buffer[1 << 16];
};
void counting_out_init(CountingOutStream* stream);
// Every byte written so far, those still in the buffer included.
uint64_t counting_out_total(const CountingOutStream* stream);
