/*
 * Feeds a file to an encoder block by block with positioned reads, so a rewind only resets the
 * offset and never seeks the descriptor. The checksum and the progress counter advance only where
 * a read passes the furthest byte reached before. A refill also returns false on a cancel or a
 * full spool, not just at the end; a short file and a read error leave their mark in the fields.
 */
#include "tovra/shared/file_source.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>

#include "tovra/shared/spool.h"

bool FileSource::refill(InStream* in) {
  FileSource* s = static_cast<FileSource*>(in->context);
  if (s->stop != nullptr && s->stop->over_limit()) return false;
  if (s->cancelled != nullptr && s->cancelled->load(std::memory_order_relaxed)) return false;
  if (s->offset >= s->size) return false;
  size_t want = std::min<int64_t>(kReadBlock, s->size - s->offset);
  ssize_t n;
  do {
    n = pread(s->fd, s->buffer, want, static_cast<off_t>(s->offset));
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    if (n < 0) s->error = errno;
    if (n == 0) s->shrank = true;
    return false;
  }
  int64_t end = s->offset + n;
  if (end > s->summed) {
    // After a rewind with 1000 bytes summed, a first read of 4096 bytes skips 1000 in the buffer
    // and adds 3096.
    checksum_add(&s->content, s->buffer + (s->summed - s->offset),
                 static_cast<size_t>(end - s->summed));
    s->summed = end;
    if (s->done != nullptr) s->done->store(static_cast<uint64_t>(end), std::memory_order_relaxed);
  }
  s->offset = end;
  in->next = s->buffer;
  in->end = s->buffer + n;
  return true;
}

bool FileSource::rewind(EncoderInput* input) {
  FileSource* s = static_cast<FileSource*>(input->context);
  s->offset = 0;
  // The empty window forces a refill, so no bytes left from before the rewind are read.
  s->in.next = s->in.end = s->buffer;
  return true;
}

FileSource::FileSource(int file, int64_t bytes) : fd(file), size(bytes) {
  checksum_start(&content);
  in.next = in.end = buffer;
  in.refill = refill;
  in.context = this;
  input.in = &in;
  input.rewind = rewind;
  input.context = this;
}
