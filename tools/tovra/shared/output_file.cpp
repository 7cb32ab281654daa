#include "tovra/shared/output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "tovra/shared/errors.h"
#include "tovra/shared/files.h"
#include "tovra/shared/signals.h"

OutputFile::~OutputFile() {
  if (file_ != nullptr && !to_stdout_) fclose(file_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
  release_temporary(slot_);
}

bool OutputFile::open(const std::string& path, std::string* error) {
  path_ = path;
  if (path == "-") {
    to_stdout_ = true;
    file_ = stdout;
    file_out_init(&writer_, file_);
    return true;
  }
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  for (int n = 0; n < 1000; ++n) {
    std::string temp =
        dir + "." + base + "." + std::to_string(getpid()) + "-" + std::to_string(n) + ".part";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      *error = error_text(errno);
      return false;
    }
    temporary_ = temp;
    slot_ = track_temporary(AT_FDCWD, temp.c_str());
    file_ = fdopen(fd, "wb");
    file_out_init(&writer_, file_);
    return true;
  }
  *error = error_text(EEXIST);
  return false;
}

bool OutputFile::commit(mode_t mode, std::string* error) {
  bool written = file_out_finish(&writer_);
  int failure = writer_.write_error;
  if (written && fflush(file_) != 0) written = false, failure = errno;
  if (to_stdout_) {
    if (!written) *error = error_text(failure != 0 ? failure : EIO);
    return written;
  }
  if (written && fchmod(fileno(file_), mode & ~current_umask()) != 0)
    written = false, failure = errno;
  if (fclose(file_) != 0 && written) written = false, failure = errno;
  file_ = nullptr;
  if (written && rename(temporary_.c_str(), path_.c_str()) != 0) written = false, failure = errno;
  if (!written) {
    *error = error_text(failure != 0 ? failure : EIO);
    return false;
  }
  temporary_.clear();
  release_temporary(slot_);
  slot_ = -1;
  return true;
}

bool OutputFile::same_file(const std::string& path, const struct stat& info) {
  struct stat named;
  return stat(path.c_str(), &named) == 0 && named.st_dev == info.st_dev &&
         named.st_ino == info.st_ino;
}
