// Random access to the bytes of a file or of memory: what the archive reader
// finds an archive in and reads its parts from.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "common/stream.h"

struct ByteSource {
  // Up to `count` bytes from `offset` into `data`; fewer only at the end of the
  // source (a read error counts as the end).
  size_t (*read_at)(void* handle, int64_t offset, uint8_t* data, size_t count);
  void* handle;
  int64_t size;
};

// Reads through `read_at`, never asking for bytes outside [0, size), nor for
// none (`data` may then be null, as an empty buffer's is).
inline size_t source_read(const ByteSource* source, int64_t offset, uint8_t* data, size_t count) {
  if (count == 0 || offset < 0 || offset >= source->size) return 0;
  if (static_cast<uint64_t>(source->size - offset) < count)
    count = static_cast<size_t>(source->size - offset);
  return source->read_at(source->handle, offset, data, count);
}

// A file descriptor, read with pread (several readers may share it).
ByteSource fd_byte_source(int fd, int64_t size);
// Bytes in memory; `data` must outlive the source.
ByteSource memory_byte_source(const uint8_t* data, size_t size);

// Reads [begin, end) of a source in blocks of its own.
constexpr size_t kRangeStreamBuffer = 65536;
struct RangeInStream {
  InStream in;
  ByteSource source;
  int64_t offset;  // of the next block
  int64_t end;
  uint8_t buffer[kRangeStreamBuffer];
};
void range_in_init(RangeInStream* stream, const ByteSource* source, int64_t begin, int64_t end);
