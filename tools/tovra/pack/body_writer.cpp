/*
 * Gathers the body in a 1 MiB buffer and sums each block as it is drained to the file. A patch
 * over bytes already summed as zeros keeps its share in patched_, which checksum() adds at the
 * end.
 */
#include "tovra/pack/body_writer.h"

#include <string.h>

#include "common/file_util.h"

namespace {

constexpr size_t kBodyBuffer = 1 << 20;

}  // namespace

BodyWriter::BodyWriter(int fd, int64_t start)
    : fd_(fd), start_(start), buffer_(new uint8_t[kBodyBuffer]) {
  checksum_start(&sum_);
  descriptor_out_init_at(&stream_, fd, start, buffer_.get(), kBodyBuffer);
  stream_.observe = sum_block;
  stream_.observer = &sum_;
}

void BodyWriter::sum_block(void* observer, const uint8_t* data, size_t size) {
  checksum_add(static_cast<ChecksumState*>(observer), data, size);
}

void BodyWriter::patch(int64_t at, const uint8_t* data, size_t count) {
  int64_t written = static_cast<int64_t>(stream_.drained);
  if (at >= written) {
    // Still buffered: the drain sums it with the rest.
    memcpy(buffer_.get() + (at - written), data, count);
    return;
  }
  // A patch across the boundary drains first, or the buffered zeros would later overwrite its
  // tail: with 100 bytes drained, 8 bytes at 96 do this.
  if (at + static_cast<int64_t>(count) > written) stream_.out.drain(&stream_.out);
  if (stream_.error == 0) write_all_at(fd_, start_ + at, data, count, &stream_.error);
  uint16_t counter = static_cast<uint16_t>(at % kChecksumPositions);
  patched_ = checksum_bytes(patched_, data, count, &counter);
}

bool BodyWriter::finish() { return descriptor_out_finish(&stream_); }
