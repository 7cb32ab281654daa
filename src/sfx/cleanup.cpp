#include "sfx/cleanup.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

#include "common/console.h"
#include "common/text_format.h"
#include "sfx/signal_hold.h"

namespace {

// Names tried for an entry moved aside before the move is given up.
constexpr int kAsideTries = 100;
// renameat2's flag: the rename fails when the new name is taken.
constexpr unsigned kRenameNoReplace = 1;

bool copy_path(char* to, const char* from) {
  size_t n = strlen(from);
  if (n >= static_cast<size_t>(kCleanupPathSize)) return false;
  memcpy(to, from, n + 1);
  return true;
}

CleanupEntry* find_temp(RunContext* run, const char* path) {
  for (CleanupEntry& e : run->cleanup.temps)
    if (e.used && strcmp(e.path, path) == 0) return &e;
  return nullptr;
}

bool is_watched_output(const RunContext* run, const char* path) {
  return run->cleanup.output.used && strcmp(run->cleanup.output.path, path) == 0;
}

}  // namespace

bool rename_no_replace(const char* from, const char* to) {
#ifdef _WIN32
  return tovra_rename_no_replace(from, to) == 0;
#else
#ifdef SYS_renameat2
  if (syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, kRenameNoReplace) == 0) return true;
  if (errno != ENOSYS && errno != EINVAL) return false;
#endif
  // A kernel or file system without the flag (NFS): a hard link, too, is
  // made only where the name is free, in one step.
  if (link(from, to) == 0) {
    if (unlink(from) == 0) return true;
    int error = errno;
    unlink(to);
    errno = error;
    return false;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) return false;
  // Only where there are no links either: a test first.
  struct stat info;
  if (lstat(to, &info) == 0 || errno != ENOENT) {
    errno = EEXIST;
    return false;
  }
  return rename(from, to) == 0;
#endif
}

namespace {

// "<directory>.<name>.aside-<pid>-<n>": hidden, in the output's directory, and
// never a name of the temporary counter (those begin with a digit).
bool aside_name(const char* path, int attempt, char* out) {
  size_t directory = 0;
  for (size_t i = 0; path[i] != '\0'; ++i)
    if (path[i] == '/') directory = i + 1;
  char tail[kCleanupPathSize];
  size_t n = format_text(tail, sizeof tail, ".%s.aside-%ld-%ld", path + directory,
                         static_cast<long>(getpid()), static_cast<long>(attempt));
  if (directory + n >= static_cast<size_t>(kCleanupPathSize)) return false;
  memcpy(out, path, directory);
  memcpy(out + directory, tail, n + 1);
  return true;
}

// Moves the entry at `path` to a fresh hidden name, noted in the registry.
bool move_aside(RunContext* run, const char* path) {
  CleanupEntry* aside = &run->cleanup.aside;
  for (int attempt = 0; attempt < kAsideTries; ++attempt) {
    if (!aside_name(path, attempt, aside->path)) return false;
    if (rename_no_replace(path, aside->path)) {
      aside->used = true;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Puts the entry moved aside back at `path` (replacing whatever the run left
// there) and forgets it.
void put_back(RunContext* run, const char* path) {
  rename(run->cleanup.aside.path, path);
  run->cleanup.aside.used = false;
}

bool is_own_file(const RunContext* run, const struct stat& info) {
  return run->own_file.known && info.st_dev == run->own_file.device &&
         info.st_ino == run->own_file.inode;
}

// The watched output, created anew (see open_destination).
int open_member_output(RunContext* run, const char* path) {
  SignalHold hold;
  struct stat info;
  bool movable = lstat(path, &info) == 0 && (S_ISLNK(info.st_mode) || S_ISREG(info.st_mode)) &&
                 !is_own_file(run, info) && !run->cleanup.aside.used;
  if (movable && !move_aside(run, path)) return -1;
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (fd >= 0) {
    run->cleanup.output_written = true;
    return fd;
  }
  int error = errno;
  if (run->cleanup.aside.used) put_back(run, path);
  errno = error;
  return -1;
}

// Created or emptied, as fopen "wb" does. A regular file that is empty
// already is not truncated: on ext4 a truncated file is written out when it
// is closed.
int open_emptied(const char* path) {
  int fd = open(path, O_WRONLY | O_CREAT, 0666);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || (S_ISREG(info.st_mode) && info.st_size != 0)) {
    if (ftruncate(fd, 0) != 0) {
      int error = errno;
      close(fd);
      errno = error;
      return -1;
    }
  }
  return fd;
}

}  // namespace

bool cleanup_track_temp(RunContext* run, const char* path) {
  for (CleanupEntry& e : run->cleanup.temps) {
    if (!e.used) {
      if (!copy_path(e.path, path)) return false;
      e.used = true;
      return true;
    }
  }
  return false;
}

void cleanup_rename_temp(RunContext* run, const char* from, const char* to) {
  CleanupEntry* e = find_temp(run, from);
  if (e == nullptr) return;
  e->used = false;
  if (copy_path(e->path, to)) e->used = true;
}

void cleanup_remove_temp(RunContext* run, const char* path) {
  CleanupEntry* e = find_temp(run, path);
  if (e == nullptr) return;
  remove(e->path);
  e->used = false;
}

bool cleanup_is_temp(const RunContext* run, const char* path) {
  return find_temp(const_cast<RunContext*>(run), path) != nullptr;
}

void cleanup_remove_temps(RunContext* run) {
  for (CleanupEntry& e : run->cleanup.temps) {
    if (e.used) {
      remove(e.path);
      e.used = false;
    }
  }
}

void cleanup_watch_output(RunContext* run, const char* path) {
  SignalHold hold;
  run->cleanup.output_written = false;
  run->cleanup.aside.used = false;
  run->cleanup.output.used = copy_path(run->cleanup.output.path, path);
}

bool cleanup_create_output(RunContext* run) {
  CleanupRegistry* c = &run->cleanup;
  if (!c->output.used || c->output_written) return false;
  // Created and noted as one step for a signal's cleanup.
  SignalHold hold;
  int fd = open(c->output.path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (fd < 0) return false;
  c->created_output = fd;
  c->output_written = true;
  return true;
}

void cleanup_drop_unopened_output(RunContext* run) {
  CleanupRegistry* c = &run->cleanup;
  if (c->created_output < 0) return;
  SignalHold hold;
  close(c->created_output);
  c->created_output = -1;
  unlink(c->output.path);
  c->output_written = false;
}

bool cleanup_output_written(const RunContext* run) {
  return run->cleanup.output.used && run->cleanup.output_written;
}

void cleanup_finish_output(RunContext* run, bool succeeded) {
  SignalHold hold;
  CleanupRegistry* c = &run->cleanup;
  if (c->created_output >= 0) {
    close(c->created_output);
    c->created_output = -1;
  }
  if (c->output.used) {
    if (c->aside.used && succeeded) {
      unlink(c->aside.path);
      c->aside.used = false;
    } else if (c->aside.used) {
      put_back(run, c->output.path);
    } else if (!succeeded && c->output_written) {
      unlink(c->output.path);
    }
  }
  c->output.used = false;
  c->output_written = false;
}

int open_destination(RunContext* run, const char* path) {
  if (!is_watched_output(run, path)) return open_emptied(path);
  if (run->cleanup.created_output >= 0) {
    int fd = run->cleanup.created_output;
    run->cleanup.created_output = -1;
    return fd;
  }
  if (run->cleanup.output_written) {
    // Opened a second time within one member: only the run's own file goes.
    SignalHold hold;
    unlink(path);
    run->cleanup.output_written = false;
  }
  return open_member_output(run, path);
}

void note_write_failure(RunContext* run, const char* path, int error) {
  WriteFailure* f = &run->write_failure;
  if (f->failed) return;
  f->failed = true;
  f->error = error != 0 ? error : EIO;
  copy_path(f->path, path);
}

void clear_write_failure(RunContext* run) { run->write_failure.failed = false; }

bool report_write_failure(RunContext* run) {
  const WriteFailure* f = &run->write_failure;
  if (!f->failed) return false;
  report_write_error(&run->console, f->path, f->error);
  return true;
}

void cleanup_remove_from_signal(RunContext* run) {
  CleanupRegistry* c = &run->cleanup;
  for (CleanupEntry& e : c->temps)
    if (e.used) unlink(e.path);
  if (!c->output.used) return;
  if (c->aside.used)
    rename(c->aside.path, c->output.path);
  else if (c->output_written)
    unlink(c->output.path);
}
