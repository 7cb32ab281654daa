// Byte streams that the codecs, the checksum and the archive reader work on, so
// that the program's file entries, the CLI, the tests, the benchmarks and the
// fuzzers can all drive them: from a file, or in memory.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// Buffered input. Hot loops read `next` up to `end` directly and call `refill`
// only when the buffer is used up. refill returns false at the end of the input
// (a read error counts as the end); otherwise next < end afterwards.
// `seek`, where the input has one, moves on by `count` bytes past the
// buffered ones without reading them (false when that fails); nullptr means
// stream_skip reads them and drops them.
struct InStream {
  const uint8_t* next;
  const uint8_t* end;
  bool (*refill)(InStream* in);
  void* context;
  bool (*seek)(InStream* in, int64_t count);
};

// Next byte 0..255, or -1 at the end of the input.
inline int stream_get(InStream* in) {
  if (in->next == in->end && !in->refill(in)) return -1;
  return *in->next++;
}
// Up to `count` bytes into `data`; fewer only at the end of the input.
size_t stream_read(InStream* in, uint8_t* data, size_t count);
// Moves on by `count` bytes (count >= 0). False only when a seekable input
// refuses the seek; passing the end of any input is no failure (as with
// fseek: the next read finds the end).
bool stream_skip(InStream* in, int64_t count);

// Buffered output. `next` up to `end` is free room; `drain` hands the buffered
// bytes on (to a file, to memory, or away past a memory sink's limit) and always
// leaves room again. Write failures never reach the codec: a sink remembers
// them, and its finish reports them to whoever set the sink up.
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
// Copies the rest of `in` into `out` (nullptr: nowhere), in the blocks that
// `in` hands out; the count of bytes.
uint64_t stream_copy(InStream* in, OutStream* out);

// --- File streams: blocks of kFileStreamBuffer bytes through stdio. ---
constexpr size_t kFileStreamBuffer = 16384;

struct FileInStream {
  InStream in;
  FILE* file;
  uint8_t buffer[kFileStreamBuffer];
};
void file_in_init(FileInStream* stream, FILE* file);

// After a failed write the stream writes nothing more: a full disk stays full.
struct FileOutStream {
  OutStream out;
  FILE* file;
  bool write_failed;
  int write_error;  // errno of the failed write
  uint8_t buffer[kFileStreamBuffer];
};
void file_out_init(FileOutStream* stream, FILE* file);
// Hands the buffered bytes to the file; the caller closes it. False when any
// write to the file failed.
bool file_out_finish(FileOutStream* stream);

// --- Descriptor streams: read(2) into a buffer of the caller's, as large as
// it is, and lseek(2) to pass over bytes; write(2) or pwrite(2) out of one. ---
struct DescriptorInStream {
  InStream in;
  int fd;
  uint8_t* buffer;
  size_t capacity;
};
void descriptor_in_init(DescriptorInStream* stream, int fd, uint8_t* buffer, size_t capacity);

// Output through a buffer of the caller's, one write(2) per full buffer, or
// pwrite(2) from an offset on. Every write is checked; after a failure nothing
// more is written (a full disk stays full), the bytes are only counted.
struct DescriptorOutStream {
  OutStream out;
  int fd;
  int64_t offset;    // where pwrite puts the next block; -1: write(2) at the file's position
  uint64_t drained;  // bytes handed on so far, written or, after a failure, dropped
  int error;         // errno of the first failed write (EIO if none was set); 0: none failed
  uint8_t* buffer;
  size_t capacity;
  // Sees each block before it is written, while no write has failed (nullptr:
  // none): a checksum taken in flight.
  void (*observe)(void* observer, const uint8_t* data, size_t size);
  void* observer;
};
void descriptor_out_init(DescriptorOutStream* stream, int fd, uint8_t* buffer, size_t capacity);
// The same with pwrite(2), the first block at `offset` of the file.
void descriptor_out_init_at(DescriptorOutStream* stream, int fd, int64_t offset, uint8_t* buffer,
                            size_t capacity);
// Bytes put so far, those still buffered included.
inline uint64_t descriptor_out_position(const DescriptorOutStream* stream) {
  return stream->drained + static_cast<uint64_t>(stream->out.next - stream->buffer);
}
// Hands on what is buffered; false when any write failed (`error` says why).
// The caller closes the descriptor.
bool descriptor_out_finish(DescriptorOutStream* stream);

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
