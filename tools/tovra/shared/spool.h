// Where `pack` keeps what it writes before it can be put in its place: a
// member's compressed bytes until the archive reaches that member. In memory up to
// a small cap, then in a private temporary file that has no name (it
// vanishes with the process, however that ends).
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "archive/checksum.h"
#include "common/stream.h"

// A private read-write file in `directory` that no other process can open;
// -1 with errno set when none can be made.
int private_temporary(const std::string& directory);

// The rest of `from` (a pipe, a FIFO, a terminal) copied into a private
// temporary in `directory`, so that it can be read again and measured: the
// temporary's descriptor, with its size in `size`; -1 with the reason in
// `error` ("cannot read: REASON" for `from`, "DIRECTORY: a temporary file:
// REASON" for the copy).
int spool_stream(int from, const std::string& directory, int64_t* size, std::string* error);

class Spool {
 public:
  // Bytes beyond `memory_cap` go to a temporary file in `directory`.
  Spool(const std::string& directory, size_t memory_cap);
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  OutStream* out() { return &out_; }
  // From `limit` bytes on, nothing more is kept and over_limit() is true: an
  // encoder whose output is already too large for any use stops early.
  void set_limit(uint64_t limit) { limit_ = limit; }
  bool over_limit() const { return over_limit_; }
  // Hands the buffered bytes on; false when writing them to the file failed
  // (error() says why).
  bool finish();
  uint64_t size() const { return size_; }
  // The checksum of every byte written, as the member's stored checksum.
  uint32_t checksum() const { return checksum_.sum; }
  int error() const { return error_; }

  // Every byte, in order, into `sink`; false when reading the file back
  // failed (error() says why).
  bool copy_to(OutStream* sink);

 private:
  static void drain(OutStream* out);
  void keep(const uint8_t* data, size_t count);

  static constexpr size_t kBuffer = 65536;

  std::string directory_;
  size_t memory_cap_;
  uint64_t limit_ = UINT64_MAX;
  bool over_limit_ = false;
  std::vector<uint8_t> memory_;
  int fd_ = -1;
  uint64_t size_ = 0;
  ChecksumState checksum_{};
  int error_ = 0;
  OutStream out_{};
  std::unique_ptr<uint8_t[]> buffer_;
};
