// The POSIX calls the program's code makes, on Windows, where the build puts
// this header in front of every unit of the program (-include): each call
// under its POSIX name goes to a form that works as the program relies on it
// there, so the units compile unchanged.
//   - Paths are the archive's bytes: UTF-8 where they are valid UTF-8, else
//     code page 437, passed to the wide API (a directory named outside the
//     ANSI code page works).
//   - Every descriptor and stream is binary; files are opened for sharing
//     with a delete, so that an ending run can remove what it holds open.
//   - A name that is a device there (NUL.DAT, CON.TXT, ...) is no file: it
//     cannot be opened (EACCES) and does not exist.
//   - stat() tells files apart by volume serial and file index, and sees
//     reparse points (links) as links.
//   - rename() replaces what stands at the new name, as on POSIX.
//   - The files open at a moment are known, so that an ending run can close
//     them: a file removed while open keeps its name until it is closed.
#pragma once

#ifdef _WIN32

#define _FILE_OFFSET_BITS 64

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// Flags that have no meaning there.
#define O_NOFOLLOW 0
#define O_CLOEXEC 0
#define O_NONBLOCK 0

#ifndef S_IFLNK
#define S_IFLNK 0120000
#endif
#ifndef S_ISLNK
#define S_ISLNK(mode) (((mode)&S_IFMT) == S_IFLNK)
#endif

// A file's identity is 64 bits there.
typedef unsigned long long tovra_ino_t;
#define ino_t tovra_ino_t

struct tovra_stat {
  dev_t st_dev;        // the volume's serial number
  tovra_ino_t st_ino;  // the file's index on it
  unsigned st_mode;
  int64_t st_size;
};

int tovra_open(const char* path, int flags, ...);
FILE* tovra_fopen(const char* path, const char* mode);
int tovra_stat_path(const char* path, struct tovra_stat* info, bool follow);
int tovra_fstat(int fd, struct tovra_stat* info);
int tovra_rename(const char* from, const char* to);
// A rename that fails (errno EEXIST) when `to` exists.
int tovra_rename_no_replace(const char* from, const char* to);
int tovra_unlink(const char* path);
int tovra_access(const char* path, int mode);
ssize_t tovra_pread(int fd, void* data, size_t count, int64_t offset);
ssize_t tovra_pwrite(int fd, const void* data, size_t count, int64_t offset);
int tovra_ftruncate(int fd, int64_t size);
int tovra_close(int fd);
int tovra_fclose(FILE* file);
// Closes, at the system, every file open through open() or fopen(), so that
// those removed while open go at once. For a run that ends right after.
void tovra_close_open_files();

// stat() is both the record and the call, as on POSIX.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
inline int tovra_stat(const char* path, struct tovra_stat* info) {
  return tovra_stat_path(path, info, true);
}
#pragma GCC diagnostic pop
inline int tovra_lstat(const char* path, struct tovra_stat* info) {
  return tovra_stat_path(path, info, false);
}

#undef open
#undef fopen
#undef stat
#undef lstat
#undef fstat
#undef rename
#undef unlink
#undef remove
#undef access
#undef pread
#undef pwrite
#undef ftruncate
#undef close
#undef fclose
#define open tovra_open
#define fopen tovra_fopen
#define stat tovra_stat
#define lstat tovra_lstat
#define fstat tovra_fstat
#define rename tovra_rename
#define unlink tovra_unlink
#define remove tovra_unlink
#define access tovra_access
#define pread tovra_pread
#define pwrite tovra_pwrite
#define ftruncate tovra_ftruncate
#define close tovra_close
#define fclose tovra_fclose

#endif  // _WIN32
