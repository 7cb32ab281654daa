/*
 * Keeps a member's output apart from its final name until it is finished: create() opens it, the
 * caller writes through fd(), and then place_new() or replace() names it or discard() removes it.
 * An open descriptor with an empty temporary_ is an unnamed file, which vanishes when that
 * descriptor closes. Otherwise temporary_ and slot_ are set and cleared together, so that signal
 * clean-up follows the hidden name.
 */
#include "tovra/read/pending_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>

#include "tovra/shared/signals.h"

namespace {

const std::string& name_prefix() {
  static const std::string prefix = ".tovra-" + std::to_string(getpid()) + "-";
  return prefix;
}

// The process id keeps parallel runs apart and the atomic counter keeps threads apart: process 812
// makes .tovra-812-0.part, then .tovra-812-1.part.
std::string next_name() {
  static std::atomic<unsigned> counter{0};
  return name_prefix() + std::to_string(counter.fetch_add(1)) + ".part";
}

// Names an unnamed file through its descriptor.
bool link_descriptor(int fd, int directory, const std::string& name) {
  // Following the /proc link reaches the open file itself; where /proc is not mounted this fails.
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, path.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

bool PendingFile::unnamed_files_work(int directory) {
  int fd = openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::string probe = name_prefix() + "probe";
  bool works = link_descriptor(fd, directory, probe);
  if (works) unlinkat(directory, probe.c_str(), 0);
  close(fd);
  return works;
}

bool PendingFile::create(int directory, bool unnamed) {
  directory_ = directory;
  if (unnamed) {
    fd_ = openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    return fd_ >= 0;
  }
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = next_name();
    fd_ =
        openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temporary_ = name;
      slot_ = track_temporary(directory, name.c_str());
      return true;
    }
    // EEXIST only means that this name is taken, so the next number is tried; another error would
    // just repeat.
    if (errno != EEXIST) return false;
  }
  return false;
}

bool PendingFile::close_file() {
  if (fd_ < 0) return true;
  // An unnamed file must stay open until it has a name.
  if (temporary_.empty()) return true;
  int fd = fd_;
  // Forgotten before the close, since Linux frees the descriptor even when close reports an error,
  // and its number may soon belong to another file.
  fd_ = -1;
  return close(fd) == 0;
}

bool PendingFile::name_it() {
  if (!temporary_.empty()) return true;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = next_name();
    if (link_descriptor(fd_, directory_, name)) {
      temporary_ = name;
      slot_ = track_temporary(directory_, name.c_str());
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool PendingFile::place_new(const std::string& name) {
  bool placed;
  if (temporary_.empty()) {
    placed = link_descriptor(fd_, directory_, name);
  } else {
    placed =
        renameat2(directory_, temporary_.c_str(), directory_, name.c_str(), RENAME_NOREPLACE) == 0;
    // A file system without the flag: the caller looks, then replaces.
    if (!placed && (errno == EINVAL || errno == ENOSYS)) errno = EEXIST;
  }
  if (!placed) return false;
  if (!temporary_.empty()) release_temporary(slot_);
  temporary_.clear();
  slot_ = -1;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  return true;
}

bool PendingFile::replace(const std::string& name) {
  // A rename needs a name to start from, and linkat cannot replace an existing file, so an unnamed
  // file gets a hidden name first.
  if (!name_it()) return false;
  if (renameat(directory_, temporary_.c_str(), directory_, name.c_str()) != 0) return false;
  release_temporary(slot_);
  temporary_.clear();
  slot_ = -1;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  return true;
}

void PendingFile::discard() {
  if (!temporary_.empty()) {
    unlinkat(directory_, temporary_.c_str(), 0);
    release_temporary(slot_);
    temporary_.clear();
    slot_ = -1;
  }
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}
