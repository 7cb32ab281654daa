/*
 * Puts an output at its name, all at once where a regular file is replaced. output_target() sorts
 * the name into standard output, a temporary to rename, or writing in place; OutputFile::open()
 * acts on that and sets writer_ up over file_. The caller writes through the stream and calls
 * commit() last. An OutputFile destroyed before a successful commit() unlinks its temporary, and
 * an ending signal does the same through the slot from track_temporary().
 */
#include "tovra/shared/output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "tovra/shared/errors.h"
#include "tovra/shared/files.h"
#include "tovra/shared/signals.h"

namespace {

// A link into /proc, such as /dev/stdout: it stands for a descriptor of this
// process, whatever that descriptor is open on, and is never replaced.
bool is_descriptor_link(const std::string& path) {
  struct stat link;
  if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return false;
  // Six bytes hold just "/proc/": readlink cuts a longer target to fit and adds no terminator, so
  // /proc/self/fd/1 matches and a shorter target fails on the count.
  char target[6];
  ssize_t n = readlink(path.c_str(), target, sizeof target);
  return n == static_cast<ssize_t>(sizeof target) && memcmp(target, "/proc/", sizeof target) == 0;
}

std::string refusal_for(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISBLK(mode)) return "is a block device";
  return "";
}

}  // namespace

OutputTarget output_target(const std::string& path) {
  OutputTarget target;
  if (path == "-") {
    target.place = OutputPlace::kStandardOutput;
    return target;
  }
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return target;  // a new name, or a dangling link
  target.refusal = refusal_for(info.st_mode);
  // With output redirected to a file, /dev/stdout looks like a regular file to stat; the link test
  // keeps it from being renamed over.
  if (!S_ISREG(info.st_mode) || is_descriptor_link(path))
    target.place = OutputPlace::kInPlace;
  else
    target.existing_file = true;
  return target;
}

OutputFile::~OutputFile() {
  if (file_ != nullptr && place_ != OutputPlace::kStandardOutput) fclose(file_);
  // Unlinked before the slot is released, so that a signal in between still knows the name.
  if (!temporary_.empty()) unlink(temporary_.c_str());
  release_temporary(slot_);
}

bool OutputFile::open(const std::string& path, std::string* error) {
  path_ = path;
  OutputTarget target = output_target(path);
  if (!target.refusal.empty()) {
    *error = target.refusal;
    return false;
  }
  place_ = target.place;
  if (place_ == OutputPlace::kStandardOutput) {
    file_ = stdout;
    file_out_init(&writer_, file_);
    return true;
  }
  if (place_ == OutputPlace::kInPlace) {
    bool replace_instead = false;
    if (open_in_place(path, &replace_instead, error)) return true;
    if (!replace_instead) return false;
    place_ = OutputPlace::kReplaced;
  }
  return open_temporary(path, error);
}

// False with an empty error and *replace_instead set means that a regular file stands there now,
// and open() goes on to a temporary. Without O_CREAT, a name that has vanished is an error here.
bool OutputFile::open_in_place(const std::string& path, bool* replace_instead, std::string* error) {
  // What stands there may have changed since it was looked at: decided again
  // on the descriptor itself. Appending keeps what a shell's >> put behind a
  // descriptor link.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = error_text(errno);
    return false;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *error = error_text(errno);
    close(fd);
    return false;
  }
  *error = refusal_for(info.st_mode);
  if (error->empty() && S_ISREG(info.st_mode) && !is_descriptor_link(path)) *replace_instead = true;
  if (!error->empty() || *replace_instead) {
    close(fd);
    return false;
  }
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    *error = error_text(errno);
    close(fd);
    return false;
  }
  file_out_init(&writer_, file_);
  return true;
}

// The temporary lies in the target's own directory because rename() cannot cross file systems:
// out/a.bin in process 42 gives out/.a.bin.42-0.part, then -1 and so on while the name is taken.
bool OutputFile::open_temporary(const std::string& path, std::string* error) {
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
  if (place_ == OutputPlace::kStandardOutput) {
    if (!written) *error = error_text(failure != 0 ? failure : EIO);
    return written;
  }
  // The temporary was made 0600. Its final mode is set before the rename, so the name does not
  // appear with the wrong one: 0666 under umask 022 becomes 0644.
  if (place_ == OutputPlace::kReplaced && written &&
      fchmod(fileno(file_), mode & ~current_umask()) != 0)
    written = false, failure = errno;
  // Closed even after a failure, but the first reason is kept. On failure the temporary and its
  // slot stay set, for the destructor.
  if (fclose(file_) != 0 && written) written = false, failure = errno;
  file_ = nullptr;
  if (place_ == OutputPlace::kReplaced && written && rename(temporary_.c_str(), path_.c_str()) != 0)
    written = false, failure = errno;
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
  // Device and inode together identify a file, so another path or a hard link to it matches too.
  return stat(path.c_str(), &named) == 0 && named.st_dev == info.st_dev &&
         named.st_ino == info.st_ino;
}
