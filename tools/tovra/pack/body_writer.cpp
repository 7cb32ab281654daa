#include "tovra/pack/body_writer.h"

#include <string.h>

#include "tovra/shared/spool.h"

namespace {

constexpr size_t kBodyBuffer = 1 << 20;

}  // namespace

BodyWriter::BodyWriter(int fd, int64_t start)
    : fd_(fd), start_(start), buffer_(new uint8_t[kBodyBuffer]) {
  checksum_start(&sum_);
  out_.next = buffer_.get();
  out_.end = buffer_.get() + kBodyBuffer;
  out_.drain = drain;
  out_.context = this;
}

void BodyWriter::patch(int64_t at, const uint8_t* data, size_t count) {
  if (at >= written_) {
    // Still buffered: the drain sums it with the rest.
    memcpy(buffer_.get() + (at - written_), data, count);
    return;
  }
  if (at + static_cast<int64_t>(count) > written_) drain(&out_);
  if (error_ == 0) write_all_at(fd_, start_ + at, data, count, &error_);
  uint16_t counter = static_cast<uint16_t>(at % kChecksumPositions);
  patched_ = checksum_bytes(patched_, data, count, &counter);
}

bool BodyWriter::finish() {
  drain(&out_);
  return error_ == 0;
}

void BodyWriter::drain(OutStream* out) {
  BodyWriter* w = static_cast<BodyWriter*>(out->context);
  size_t n = static_cast<size_t>(out->next - w->buffer_.get());
  checksum_add(&w->sum_, w->buffer_.get(), n);
  if (w->error_ == 0)
    write_all_at(w->fd_, w->start_ + w->written_, w->buffer_.get(), n, &w->error_);
  w->written_ += static_cast<int64_t>(n);
  out->next = w->buffer_.get();
}
