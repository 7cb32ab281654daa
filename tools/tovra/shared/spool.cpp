/*
 * Holds bytes until they can be read back, in memory or in a temporary file without a name. A
 * Spool collects them in a 64 KiB buffer; drain() passes each filling to keep(), which checks the
 * limit, adds to the checksum and stores. An error stays in error_ and stops further storing.
 * finish() must come before copy_to(), as it pushes out the last buffered bytes.
 */
#include "tovra/shared/spool.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "common/file_util.h"
#include "tovra/shared/errors.h"

int private_temporary(const std::string& directory) {
  std::string dir = directory.empty() ? "." : directory;
  int fd = -1;
#ifdef O_TMPFILE
  fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
    // File systems without unnamed files: a named one, unlinked at once.
#endif
  std::string pattern = dir + "/.tovra-spool-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd = mkostemp(name.data(), O_CLOEXEC);
  // The open descriptor keeps the file alive; its space is freed when that closes.
  if (fd >= 0) unlink(name.data());
  return fd;
}

int spool_stream(int from, const std::string& directory, int64_t* size, std::string* error) {
  int fd = private_temporary(directory);
  if (fd < 0) {
    *error = directory + ": a temporary file: " + error_text(errno);
    return -1;
  }
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[1 << 16]);
  *size = 0;
  for (;;) {
    ssize_t n = read(from, buffer.get(), 1 << 16);
    if (n == 0) return fd;
    if (n < 0 && errno == EINTR) continue;
    int failure = 0;
    if (n < 0) {
      *error = "cannot read: " + error_text(errno);
    } else if (!write_all_at(fd, *size, buffer.get(), static_cast<size_t>(n), &failure)) {
      *error = directory + ": a temporary file: " + error_text(failure);
    } else {
      *size += n;
      continue;
    }
    close(fd);
    return -1;
  }
}

Spool::Spool(const std::string& directory, size_t memory_cap)
    : directory_(directory), memory_cap_(memory_cap), buffer_(new uint8_t[kBuffer]) {
  checksum_start(&checksum_);
  out_.next = buffer_.get();
  out_.end = buffer_.get() + kBuffer;
  out_.drain = drain;
  out_.context = this;
}

Spool::~Spool() {
  if (fd_ >= 0) close(fd_);
}

void Spool::drain(OutStream* out) {
  Spool* s = static_cast<Spool*>(out->context);
  s->keep(s->buffer_.get(), static_cast<size_t>(out->next - s->buffer_.get()));
  out->next = s->buffer_.get();
}

void Spool::keep(const uint8_t* data, size_t count) {
  if (over_limit_ || error_ != 0 || count == 0) return;
  // A block that would reach the limit is refused whole: with a limit of 100 and 60 kept, 40 more
  // sets over_limit_ and size_ stays 60. finish() can still return true then, so over_limit() has
  // to be asked separately.
  if (size_ + count >= limit_) {
    over_limit_ = true;
    return;
  }
  checksum_add(&checksum_, data, count);
  // With a cap of 100000, the first 65536 bytes stay in memory; the next full block would make
  // 131072, so both go to the file, the old bytes at offset 0 and the new ones at size_.
  if (fd_ < 0 && memory_.size() + count > memory_cap_) {
    fd_ = private_temporary(directory_);
    if (fd_ < 0 || !write_all_at(fd_, 0, memory_.data(), memory_.size(), &error_)) {
      if (error_ == 0) error_ = errno;
      return;
    }
    // Swapped rather than cleared, since clear() would keep the allocation.
    std::vector<uint8_t>().swap(memory_);
  }
  if (fd_ >= 0) {
    if (!write_all_at(fd_, static_cast<int64_t>(size_), data, count, &error_)) return;
  } else {
    memory_.insert(memory_.end(), data, data + count);
  }
  size_ += count;
}

bool Spool::finish() {
  drain(&out_);
  // A result may wait long behind a slow member: it keeps its bytes, not
  // its buffer (a spool in a file reads back through the buffer).
  if (fd_ < 0) {
    buffer_.reset();
    out_.next = out_.end = nullptr;
    memory_.shrink_to_fit();
  }
  return error_ == 0;
}

bool Spool::copy_to(OutStream* sink) {
  if (fd_ < 0) {
    stream_write(sink, memory_.data(), memory_.size());
    return true;
  }
  for (uint64_t at = 0; at < size_;) {
    size_t want = size_ - at < kBuffer ? static_cast<size_t>(size_ - at) : kBuffer;
    ssize_t n = pread(fd_, buffer_.get(), want, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    // No bytes before size_ means the file is shorter than what was written; EIO stands in because
    // pread sets no errno at end of file.
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      return false;
    }
    stream_write(sink, buffer_.get(), static_cast<size_t>(n));
    at += static_cast<uint64_t>(n);
  }
  return true;
}
