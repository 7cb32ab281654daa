/*
 * Buffered byte streams over files, descriptors and memory. The generic functions work on the
 * window between next and end and call refill or drain through the stream only when that window is
 * empty or full. An init function must run first; it sets context to the enclosing struct, which
 * therefore has to stay at its address while in use. Write errors are kept in the stream rather
 * than returned by stream_write, so a file or descriptor output must be closed off with its finish
 * function, which drains the rest and tells whether everything was written.
 */
#include "common/stream.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "common/file_util.h"

void stream_write(OutStream* out, const uint8_t* data, size_t count) {
  while (count > 0) {
    // The loop relies on drain to leave some room, even after a failure; with an empty window n
    // would be 0 and the loop would not end.
    if (out->next == out->end) out->drain(out);
    size_t room = static_cast<size_t>(out->end - out->next);
    size_t n = count < room ? count : room;
    memcpy(out->next, data, n);
    out->next += n;
    data += n;
    count -= n;
  }
}

void stream_fill(OutStream* out, uint8_t byte, size_t count) {
  while (count > 0) {
    if (out->next == out->end) out->drain(out);
    size_t room = static_cast<size_t>(out->end - out->next);
    size_t n = count < room ? count : room;
    memset(out->next, byte, n);
    out->next += n;
    count -= n;
  }
}

uint64_t stream_copy(InStream* in, OutStream* out) {
  uint64_t count = 0;
  // Bytes still in the window are taken before the first refill, so a partly read stream is copied
  // from where its reader stopped.
  while (in->next != in->end || in->refill(in)) {
    size_t n = static_cast<size_t>(in->end - in->next);
    // A null out reads the stream to its end only to count it.
    if (out != nullptr) stream_write(out, in->next, n);
    count += n;
    in->next = in->end;
  }
  return count;
}

size_t stream_read(InStream* in, uint8_t* data, size_t count) {
  size_t done = 0;
  while (done < count) {
    // A result below count means that the stream ended or its read failed; the two look alike
    // here.
    if (in->next == in->end && !in->refill(in)) break;
    size_t have = static_cast<size_t>(in->end - in->next);
    size_t n = count - done < have ? count - done : have;
    memcpy(data + done, in->next, n);
    in->next += n;
    done += n;
  }
  return done;
}

bool stream_skip(InStream* in, int64_t count) {
  int64_t buffered = in->end - in->next;
  if (count <= buffered) {
    in->next += count;
    return true;
  }
  // The source already stands behind the buffered bytes, so only the remainder is sought. With 10
  // bytes buffered and count 25, the window is emptied and seek gets 15.
  count -= buffered;
  in->next = in->end;
  if (in->seek != nullptr) return in->seek(in, count);
  while (count > 0) {
    if (!in->refill(in)) return true;  // the end: nothing more to pass over
    int64_t have = in->end - in->next;
    int64_t n = count < have ? count : have;
    in->next += n;
    count -= n;
  }
  return true;
}

// --- File streams ---

static bool file_refill(InStream* in) {
  FileInStream* s = static_cast<FileInStream*>(in->context);
  size_t n = fread(s->buffer, 1, sizeof s->buffer, s->file);
  in->next = s->buffer;
  in->end = s->buffer + n;
  return n > 0;
}

static bool file_seek(InStream* in, int64_t count) {
  FileInStream* s = static_cast<FileInStream*>(in->context);
  // Moving past the end of a file succeeds, and the next refill finds nothing; on a pipe fseeko
  // fails and the skip returns false.
  return fseeko(s->file, static_cast<off_t>(count), SEEK_CUR) == 0;
}

void file_in_init(FileInStream* stream, FILE* file) {
  stream->file = file;
  stream->in.next = stream->buffer;
  stream->in.end = stream->buffer;
  stream->in.refill = file_refill;
  stream->in.context = stream;
  stream->in.seek = file_seek;
}

static void file_drain(OutStream* out) {
  FileOutStream* s = static_cast<FileOutStream*>(out->context);
  size_t n = static_cast<size_t>(out->next - s->buffer);
  // After the first failure nothing more is written, and the error of that first failure is the
  // one kept.
  if (n > 0 && !s->write_failed && fwrite(s->buffer, 1, n, s->file) != n) {
    s->write_failed = true;
    s->write_error = errno;
  }
  // The buffer is emptied even when the write failed, so that callers can go on writing without a
  // check of their own.
  out->next = s->buffer;
  out->end = s->buffer + sizeof s->buffer;
}

void file_out_init(FileOutStream* stream, FILE* file) {
  stream->file = file;
  stream->write_failed = false;
  stream->write_error = 0;
  stream->out.next = stream->buffer;
  stream->out.end = stream->buffer + sizeof stream->buffer;
  stream->out.drain = file_drain;
  stream->out.context = stream;
}

bool file_out_finish(FileOutStream* stream) {
  // Hands over the last, partly filled buffer. Flushing and closing the FILE are left to the
  // caller.
  file_drain(&stream->out);
  return !stream->write_failed;
}

// --- Descriptor streams ---

static bool descriptor_refill(InStream* in) {
  DescriptorInStream* s = static_cast<DescriptorInStream*>(in->context);
  ssize_t n;
  // A read interrupted by a signal is repeated; otherwise it would pass for the end of the input.
  do {
    n = read(s->fd, s->buffer, s->capacity);
  } while (n < 0 && errno == EINTR);
  in->next = s->buffer;
  in->end = s->buffer + (n > 0 ? n : 0);
  return n > 0;
}

static bool descriptor_seek(InStream* in, int64_t count) {
  DescriptorInStream* s = static_cast<DescriptorInStream*>(in->context);
  return lseek(s->fd, static_cast<off_t>(count), SEEK_CUR) >= 0;
}

// The buffer is the caller's: it must outlive the stream, and capacity must not be 0, or each read
// would look like the end.
void descriptor_in_init(DescriptorInStream* stream, int fd, uint8_t* buffer, size_t capacity) {
  stream->fd = fd;
  stream->buffer = buffer;
  stream->capacity = capacity;
  stream->in.next = buffer;
  stream->in.end = buffer;
  stream->in.refill = descriptor_refill;
  stream->in.context = stream;
  stream->in.seek = descriptor_seek;
}

static void descriptor_drain(OutStream* out) {
  DescriptorOutStream* s = static_cast<DescriptorOutStream*>(out->context);
  size_t n = static_cast<size_t>(out->next - s->buffer);
  if (n > 0 && s->error == 0) {
    // The observer sees each block in order before it is written, including the block whose write
    // then fails, but none after that.
    if (s->observe != nullptr) s->observe(s->observer, s->buffer, n);
    bool written = s->offset < 0 ? write_all(s->fd, s->buffer, n)
                                 : write_all_at(s->fd, s->offset, s->buffer, n, &s->error);
    // write_all_at has already filled in s->error, while write_all leaves its reason in errno,
    // which is fetched here.
    if (!written && s->error == 0) s->error = errno != 0 ? errno : EIO;
  }
  // Counts what passed through the stream, written or not; it goes on growing after an error.
  s->drained += n;
  if (s->offset >= 0) s->offset += static_cast<int64_t>(n);
  out->next = s->buffer;
  out->end = s->buffer + s->capacity;
}

void descriptor_out_init_at(DescriptorOutStream* stream, int fd, int64_t offset, uint8_t* buffer,
                            size_t capacity) {
  stream->fd = fd;
  stream->offset = offset;
  stream->drained = 0;
  stream->error = 0;
  stream->buffer = buffer;
  stream->capacity = capacity;
  stream->observe = nullptr;
  stream->observer = nullptr;
  stream->out.next = buffer;
  stream->out.end = buffer + capacity;
  stream->out.drain = descriptor_drain;
  stream->out.context = stream;
}

void descriptor_out_init(DescriptorOutStream* stream, int fd, uint8_t* buffer, size_t capacity) {
  // A negative offset selects plain writes at the descriptor's own position instead of pwrite.
  descriptor_out_init_at(stream, fd, -1, buffer, capacity);
}

bool descriptor_out_finish(DescriptorOutStream* stream) {
  descriptor_drain(&stream->out);
  return stream->error == 0;
}

// --- Memory streams ---

static bool memory_refill(InStream*) { return false; }

void memory_in_init(MemoryInStream* stream, const uint8_t* data, size_t size) {
  // The data themselves are the window, with no copy made, so they must outlive the stream. Once
  // they are used up, memory_refill has nothing to add.
  stream->in.next = data;
  stream->in.end = data + size;
  stream->in.refill = memory_refill;
  stream->in.context = stream;
  stream->in.seek = nullptr;
}

// Called with a full window, which at the start is the empty one of null pointers. It either
// enlarges data or switches for good to the scratch buffer, whose contents are overwritten again
// and again.
static void memory_drain(OutStream* out) {
  MemoryOutStream* s = static_cast<MemoryOutStream*>(out->context);
  if (s->in_scratch) {
    s->dropped += static_cast<size_t>(out->next - s->scratch);
  } else if (s->capacity < s->limit) {
    size_t used = static_cast<size_t>(out->next - s->data);
    // Doubles from 4096 up to the limit: with a limit of 10000 the capacities are 4096, 8192 and
    // 10000.
    size_t grown = s->capacity == 0 ? 4096 : s->capacity * 2;
    if (grown > s->limit) grown = s->limit;
    uint8_t* bigger = static_cast<uint8_t*>(realloc(s->data, grown));
    if (bigger != nullptr) {
      s->data = bigger;
      s->capacity = grown;
      // realloc may have moved the data, so both window pointers are set anew. If it fails, the
      // old block stays valid and keeps what was collected.
      out->next = bigger + used;
      out->end = bigger + grown;
      return;
    }
  }
  // Full (or out of memory): further bytes are only counted.
  s->in_scratch = true;
  out->next = s->scratch;
  out->end = s->scratch + sizeof s->scratch;
}

void memory_out_init(MemoryOutStream* stream, size_t limit) {
  stream->data = nullptr;
  stream->capacity = 0;
  stream->limit = limit;
  stream->dropped = 0;
  stream->in_scratch = false;
  stream->out.next = nullptr;
  stream->out.end = nullptr;
  stream->out.drain = memory_drain;
  stream->out.context = stream;
}

size_t memory_out_size(const MemoryOutStream* stream) {
  // The switch to scratch happens only when data is full, so capacity is the number of bytes kept;
  // next then points into scratch and cannot be measured against data.
  if (stream->in_scratch) return stream->capacity;
  return stream->data == nullptr ? 0 : static_cast<size_t>(stream->out.next - stream->data);
}

void memory_out_release(MemoryOutStream* stream) {
  free(stream->data);
  // Leaves an empty stream with the same limit, ready to be written again; releasing it twice does
  // no harm, as data is then null.
  memory_out_init(stream, stream->limit);
}
