/*
 * Provides ByteSource back ends for a descriptor and for memory, and a buffered InStream over a
 * range of either. The stream reads through source_read, which clips to the source, and its offset
 * runs ahead of the reader by what is still buffered.
 */
#include "common/byte_source.h"

#include <string.h>
#include <unistd.h>

namespace {

size_t fd_read_at(void* handle, int64_t offset, uint8_t* data, size_t count) {
  int fd = static_cast<int>(reinterpret_cast<intptr_t>(handle));
  size_t done = 0;
  while (done < count) {
    ssize_t n = pread(fd, data + done, count - done, static_cast<off_t>(offset) + done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

size_t memory_read_at(void* handle, int64_t offset, uint8_t* data, size_t count) {
  // The handle is the data itself; source_read keeps the range inside it.
  memcpy(data, static_cast<const uint8_t*>(handle) + offset, count);
  return count;
}

bool range_refill(InStream* in) {
  RangeInStream* s = static_cast<RangeInStream*>(in->context);
  int64_t left = s->end - s->offset;
  size_t want =
      left < static_cast<int64_t>(sizeof s->buffer) ? static_cast<size_t>(left) : sizeof s->buffer;
  size_t n = want == 0 ? 0 : source_read(&s->source, s->offset, s->buffer, want);
  s->offset += static_cast<int64_t>(n);
  if (n < want) s->end = s->offset;  // the source ended early
  in->next = s->buffer;
  in->end = s->buffer + n;
  return n > 0;
}

bool range_seek(InStream* in, int64_t count) {
  RangeInStream* s = static_cast<RangeInStream*>(in->context);
  // stream_skip empties the buffer before it calls this, so count is measured from offset. A skip
  // past the end stops there and still succeeds; the next refill reports the end.
  s->offset = count < s->end - s->offset ? s->offset + count : s->end;
  return true;
}

}  // namespace

ByteSource fd_byte_source(int fd, int64_t size) {
  return ByteSource{fd_read_at, reinterpret_cast<void*>(static_cast<intptr_t>(fd)), size};
}

ByteSource memory_byte_source(const uint8_t* data, size_t size) {
  return ByteSource{memory_read_at, const_cast<uint8_t*>(data), static_cast<int64_t>(size)};
}

void range_in_init(RangeInStream* stream, const ByteSource* source, int64_t begin, int64_t end) {
  stream->source = *source;
  stream->offset = begin;
  stream->end = end < source->size ? end : source->size;
  // A range that begins behind the source becomes empty, not negative: [120, 200) of 100 bytes
  // gives end 100, then 120.
  if (stream->end < begin) stream->end = begin;
  stream->in.next = stream->buffer;
  stream->in.end = stream->buffer;
  stream->in.refill = range_refill;
  // The stream points into itself, so it must not be copied or moved once initialised.
  stream->in.context = stream;
  stream->in.seek = range_seek;
}
