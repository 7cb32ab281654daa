// The body of the archive `pack` writes (or the library stream of a solid
// one), front to back into a file, with its checksum taken in flight.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "archive/checksum.h"
#include "common/stream.h"

// A record whose fields are known only after its data (a stored member) is
// first written as zeros, which add nothing to the sum, and patched later:
// the sum is linear in the bytes, so the record's own part is added at its
// offset.
class BodyWriter {
 public:
  // The body begins at `start` in the file `fd`, written with pwrite.
  BodyWriter(int fd, int64_t start);
  BodyWriter(const BodyWriter&) = delete;
  BodyWriter& operator=(const BodyWriter&) = delete;

  OutStream* out() { return &stream_.out; }
  // Bytes of the body so far.
  int64_t position() const { return static_cast<int64_t>(descriptor_out_position(&stream_)); }
  // Puts `data` at body offset `at`, over bytes written as zeros.
  void patch(int64_t at, const uint8_t* data, size_t count);
  // Writes what is buffered; false when a write failed (error() says why).
  bool finish();
  // The checksum of the whole body (after finish).
  uint32_t checksum() const { return sum_.sum + patched_; }
  int error() const { return stream_.error; }

 private:
  static void sum_block(void* observer, const uint8_t* data, size_t size);

  int fd_;
  int64_t start_;
  ChecksumState sum_{};
  uint32_t patched_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  DescriptorOutStream stream_{};
};
