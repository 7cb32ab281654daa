/*
 * Loops over write and pwrite until the whole buffer is out, since either call may take only part
 * of it.
 */
#include "common/file_util.h"

#include <errno.h>
#include <unistd.h>

bool write_all(int fd, const uint8_t* data, size_t count) {
  while (count > 0) {
    ssize_t n = write(fd, data, count);
    // A signal that came before any byte was taken is no failure; the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing without a reason counts as an I/O error.
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool write_all_at(int fd, int64_t offset, const uint8_t* data, size_t count, int* error) {
  while (count > 0) {
    // pwrite leaves the descriptor's own position alone, so offset is advanced by hand.
    ssize_t n = pwrite(fd, data, count, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? errno : EIO;
      return false;
    }
    data += n;
    offset += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}
