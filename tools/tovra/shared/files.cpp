/*
 * Covers what a command needs from its surroundings: usable standard descriptors, a temporary
 * directory, the umask and bounded reads of whole inputs. The descriptor guard has to run before
 * other files are opened, since it also records whether standard output was closed, which the
 * later checks only look up.
 */
#include "tovra/shared/files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "tovra/shared/errors.h"

namespace {

bool output_closed = false;

}  // namespace

void guard_standard_descriptors() {
  // Going upwards matters: with the lower descriptors already filled, the one tested is the lowest
  // free.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) output_closed = true;
    int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    // open takes the lowest free descriptor, which is this one.
    if (null != fd && null >= 0) close(null);
  }
}

bool standard_output_was_closed() { return output_closed; }

bool standard_output_open(const char* command) {
  if (!output_closed) return true;
  cli_error(command, "standard output is closed");
  return false;
}

std::string temporary_directory() {
  const char* dir = getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

unsigned current_umask() {
  // Read once, before any thread starts writing files.
  static const unsigned mask = [] {
    // The mask can only be read by setting it, so for a moment 022 applies to the whole process.
    mode_t m = umask(022);
    umask(m);
    return static_cast<unsigned>(m);
  }();
  return mask;
}

int open_input_path(const std::string& path) {
  // The duplicate lets a caller close what it gets without closing standard input itself.
  return path == "-" ? dup(0) : open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

bool read_whole_file(const std::string& path, size_t limit, std::vector<uint8_t>* out,
                     bool* too_long, std::string* error) {
  *too_long = false;
  int fd = open_input_path(path);
  if (fd < 0) {
    *error = error_text(errno);
    return false;
  }
  struct stat info;
  bool known = fstat(fd, &info) == 0;
  if (known && S_ISDIR(info.st_mode)) {
    close(fd);
    *error = error_text(EISDIR);
    return false;
  }
  out->clear();
  // The size only saves reallocations; the loop below still reads to the real end, as the file may
  // grow or shrink.
  if (known && S_ISREG(info.st_mode) && info.st_size > 0)
    out->reserve(std::min<uint64_t>(static_cast<uint64_t>(info.st_size), limit + 1));
  uint8_t buffer[1 << 16];
  while (out->size() <= limit) {
    // With a limit of 10 up to 11 bytes are asked for, and the eleventh proves the input too long.
    size_t want = std::min<size_t>(sizeof buffer, limit + 1 - out->size());
    ssize_t n = read(fd, buffer, want);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = error_text(errno);
      close(fd);
      return false;
    }
    out->insert(out->end(), buffer, buffer + n);
  }
  close(fd);
  if (out->size() > limit) {
    *too_long = true;
    out->clear();
    return false;
  }
  return true;
}
