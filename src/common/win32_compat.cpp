// The POSIX calls of win32_compat.h on the wide Win32 API. Nothing here
// allocates: the removals of an ending run call these from a thread of their
// own while the run's thread stands still.
#include "common/win32_compat.h"

// The system's own names from here on (windows.h uses some of them).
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

#include <windows.h>

#include "common/cp437.h"
#include "common/windows_names.h"

namespace {

// Wide characters of a path, its NUL included.
constexpr int kWidePath = 4096;

// The path's bytes as UTF-16: UTF-8 where they are valid UTF-8, else each byte
// a character of code page 437. False (errno set) when it does not fit.
bool wide_path(const char* path, wchar_t* out) {
  // The length of -1 makes the call convert the NUL as well. It also fails for a valid path that
  // is too long, but such a path has at least as many bytes as UTF-16 units, so the loop below
  // runs out of room too and reports ENAMETOOLONG.
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, out, kWidePath) > 0) return true;
  int n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p != 0; ++p) {
    // One place stays free for the NUL, so at most 4095 characters fit.
    if (n + 1 >= kWidePath) {
      errno = ENAMETOOLONG;
      return false;
    }
    // ASCII bytes keep their value; the table begins at 0x80, so byte 0x82 takes its entry 2.
    out[n++] = *p < 0x80 ? static_cast<wchar_t>(*p) : static_cast<wchar_t>(kCp437High[*p - 0x80]);
  }
  out[n] = 0;
  return true;
}

// Several system errors fold into one errno value, and one not listed becomes EIO. The error is
// passed in, so a caller can save it before another system call replaces it.
void set_errno_from(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      errno = ENOENT;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      errno = EEXIST;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      errno = EACCES;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_DIRECTORY:
      errno = ENOTDIR;
      break;
    case ERROR_FILENAME_EXCED_RANGE:
      errno = ENAMETOOLONG;
      break;
    default:
      errno = EIO;
      break;
  }
}

// The creation disposition of open(2)'s flags.
DWORD disposition(int flags) {
  // O_EXCL counts only together with O_CREAT. For example, O_CREAT | O_TRUNC gives CREATE_ALWAYS,
  // and O_CREAT alone gives OPEN_ALWAYS, which keeps the contents of an existing file.
  if ((flags & O_CREAT) != 0) {
    if ((flags & O_EXCL) != 0) return CREATE_NEW;
    return (flags & O_TRUNC) != 0 ? CREATE_ALWAYS : OPEN_ALWAYS;
  }
  return (flags & O_TRUNC) != 0 ? TRUNCATE_EXISTING : OPEN_EXISTING;
}

// O_RDONLY is no bit that could be tested, so reading is what remains when neither of the others
// matches.
DWORD access_of(int flags) {
  switch (flags & (O_RDONLY | O_WRONLY | O_RDWR)) {
    case O_WRONLY:
      return GENERIC_WRITE;
    case O_RDWR:
      return GENERIC_READ | GENERIC_WRITE;
    default:
      return GENERIC_READ;
  }
}

// Every open here shares everything, so a second open of the same file, or a stat of it, does not
// fail with a sharing violation against the program's own handles.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The handles of the files open through tovra_open, for tovra_close_open_files.
// More than the run ever has open at once.
constexpr int kOpenFiles = 64;
// A null slot is free. Slots change only through interlocked calls, because tovra_close_open_files
// may run in another thread than the opens and closes.
HANDLE open_files[kOpenFiles];

// Takes the first free slot, by a compare and exchange, so two threads cannot claim the same one.
// With all slots taken the handle goes unrecorded: it works as usual, but tovra_close_open_files
// does not know it.
void note_open(HANDLE handle) {
  for (HANDLE& slot : open_files)
    if (InterlockedCompareExchangePointer(&slot, handle, nullptr) == nullptr) return;
}

// Empties the slot only if it still holds this handle; a handle that was never noted, or was
// already taken out, changes nothing.
void note_closed(HANDLE handle) {
  for (HANDLE& slot : open_files)
    if (InterlockedCompareExchangePointer(&slot, nullptr, handle) == handle) return;
}

// Turns the system's record into the POSIX one; the permission bits are made up from the read-only
// attribute alone.
void fill_stat(const BY_HANDLE_FILE_INFORMATION& file, struct tovra_stat* info) {
  info->st_dev = file.dwVolumeSerialNumber;
  // The high half is widened before the shift, which would otherwise lose it in 32 bits. For the
  // size below, halves of 1 and 0 give 4294967296.
  info->st_ino = static_cast<tovra_ino_t>(file.nFileIndexHigh) << 32 | file.nFileIndexLow;
  info->st_size =
      static_cast<int64_t>(static_cast<uint64_t>(file.nFileSizeHigh) << 32 | file.nFileSizeLow);
  // Tested before the directory attribute, because a link to a directory carries both and has to
  // show as a link.
  if ((file.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    info->st_mode = S_IFLNK | 0777;
  else if ((file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    info->st_mode = S_IFDIR | 0777;
  else
    info->st_mode = S_IFREG | ((file.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666);
}

}  // namespace

// Opens by CreateFileW, for the sharing and the wide path, then wraps the handle in a C library
// descriptor. The permission argument that open(2) takes with O_CREAT is accepted and ignored.
int tovra_open(const char* path, int flags, ...) {
  // A device name opens the device there, which is never what the run means.
  if (is_windows_device_name(path)) {
    errno = EACCES;
    return -1;
  }
  wchar_t wide[kWidePath];
  if (!wide_path(path, wide)) return -1;
  HANDLE handle = CreateFileW(wide, access_of(flags), kShareAll, nullptr, disposition(flags),
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Saved at once, since GetFileAttributesW below may replace the last error.
    DWORD error = GetLastError();
    // A directory is opened with access denied: as POSIX says, it is one.
    set_errno_from(error);
    if (error == ERROR_ACCESS_DENIED) {
      DWORD attributes = GetFileAttributesW(wide);
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        errno = EISDIR;
    }
    return -1;
  }
  // Without _O_BINARY the C library would translate line ends. _O_APPEND must be passed here,
  // because the C library does the appending and CreateFileW was told nothing of it.
  int crt_flags = _O_BINARY | (flags & O_APPEND ? _O_APPEND : 0) |
                  ((flags & (O_WRONLY | O_RDWR)) == O_WRONLY ? _O_WRONLY
                   : (flags & O_RDWR) != 0                   ? _O_RDWR
                                                             : _O_RDONLY);
  // On success the descriptor owns the handle, and closing the one closes the other; until then
  // the handle has to be closed here.
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), crt_flags);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
    return -1;
  }
  note_open(handle);
  return fd;
}

// Translates the mode to open flags so that streams pass through tovra_open too, with its device
// check, sharing and record of open handles.
FILE* tovra_fopen(const char* path, const char* mode) {
  int flags = O_RDONLY;
  // The plus may stand before or after a "b", as in "r+b" and "rb+"; mode[2] is read only when
  // mode[1] is not the end of the string.
  bool plus = mode[1] == '+' || (mode[1] != '\0' && mode[2] == '+');
  if (mode[0] == 'r') flags = plus ? O_RDWR : O_RDONLY;
  if (mode[0] == 'w') flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
  if (mode[0] == 'a') flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
  int fd = tovra_open(path, flags);
  if (fd < 0) return nullptr;
  // The mode is rebuilt with "b" in it, so a plain "r" or "w" is binary as well. Emptying the file
  // was done by tovra_open, as _fdopen does not truncate.
  const char* binary = mode[0] == 'r'   ? (plus ? "r+b" : "rb")
                       : mode[0] == 'w' ? (plus ? "w+b" : "wb")
                                        : (plus ? "a+b" : "ab");
  FILE* file = _fdopen(fd, binary);
  if (file == nullptr) _close(fd);
  return file;
}

int tovra_stat_path(const char* path, struct tovra_stat* info, bool follow) {
  if (is_windows_device_name(path)) {
    errno = ENOENT;
    return -1;
  }
  wchar_t wide[kWidePath];
  if (!wide_path(path, wide)) return -1;
  // No access asked for: the attributes and the identity only.
  DWORD how = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  // CreateFileW opens a directory only with the backup flag. With the reparse flag the handle is
  // the link's own, without it the target's, which is the difference between lstat and stat.
  HANDLE handle = CreateFileW(wide, 0, kShareAll, nullptr, OPEN_EXISTING, how, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    set_errno_from(GetLastError());
    return -1;
  }
  BY_HANDLE_FILE_INFORMATION file;
  bool known = GetFileInformationByHandle(handle, &file) != 0;
  // The error is read before CloseHandle can replace it.
  if (!known) set_errno_from(GetLastError());
  CloseHandle(handle);
  if (!known) return -1;
  fill_stat(file, info);
  return 0;
}

// Serves standard input and output as well, which need not be files on a volume.
int tovra_fstat(int fd, struct tovra_stat* info) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  BY_HANDLE_FILE_INFORMATION file;
  if (GetFileInformationByHandle(handle, &file) != 0) {
    fill_stat(file, info);
    return 0;
  }
  // A console, a pipe or the null device: no file of a volume.
  DWORD type = GetFileType(handle);
  // FILE_TYPE_UNKNOWN is both a valid answer and the sign of a failure; only the last error tells
  // them apart.
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
    errno = EBADF;
    return -1;
  }
  // Zeros stand for no identity and no size, so two such descriptors compare as the same file by
  // st_dev and st_ino.
  info->st_dev = 0;
  info->st_ino = 0;
  info->st_size = 0;
  info->st_mode = type == FILE_TYPE_PIPE ? S_IFIFO | 0666 : S_IFCHR | 0666;
  return 0;
}

namespace {

// Shared by both renames, which differ only in `how`. Copying is not allowed for, so a move of a
// file to another volume fails instead of turning into a copy and a delete.
int move_file(const char* from, const char* to, DWORD how) {
  if (is_windows_device_name(to)) {
    errno = EACCES;
    return -1;
  }
  wchar_t wide_from[kWidePath], wide_to[kWidePath];
  if (!wide_path(from, wide_from) || !wide_path(to, wide_to)) return -1;
  if (MoveFileExW(wide_from, wide_to, how) != 0) return 0;
  set_errno_from(GetLastError());
  return -1;
}

}  // namespace

int tovra_rename(const char* from, const char* to) {
  return move_file(from, to, MOVEFILE_REPLACE_EXISTING);
}

// Without the replace flag the system itself refuses an existing target, so there is no gap
// between a check and the move.
int tovra_rename_no_replace(const char* from, const char* to) { return move_file(from, to, 0); }

// remove() comes here too, so unlike POSIX remove it does not delete an empty directory.
int tovra_unlink(const char* path) {
  wchar_t wide[kWidePath];
  if (!wide_path(path, wide)) return -1;
  if (DeleteFileW(wide) != 0) return 0;
  set_errno_from(GetLastError());
  return -1;
}

int tovra_access(const char* path, int mode) {
  if (is_windows_device_name(path)) {
    errno = ENOENT;
    return -1;
  }
  wchar_t wide[kWidePath];
  if (!wide_path(path, wide)) return -1;
  // _waccess sets errno itself.
  return _waccess(wide, mode);
}

namespace {

// At most this much in one call, so that the count fits a DWORD and the result an int.
constexpr size_t kLargestTransfer = 0x40000000;

// Splits the offset into its halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1. The rest
// stays zero, so no event is attached.
OVERLAPPED at_offset(int64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return at;
}

// A request for 3 GiB moves 1 GiB at most; callers have to go by the count returned and ask again
// for the rest.
DWORD transfer_size(size_t count) {
  return static_cast<DWORD>(count > kLargestTransfer ? kLargestTransfer : count);
}

}  // namespace

ssize_t tovra_pread(int fd, void* data, size_t count, int64_t offset) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  OVERLAPPED at = at_offset(offset);
  DWORD got = 0;
  if (ReadFile(handle, data, transfer_size(count), &got, &at) != 0)
    return static_cast<ssize_t>(got);
  DWORD error = GetLastError();
  // A positioned read at or past the end fails with this error, where pread(2) returns 0.
  if (error == ERROR_HANDLE_EOF) return 0;
  set_errno_from(error);
  return -1;
}

ssize_t tovra_pwrite(int fd, const void* data, size_t count, int64_t offset) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  OVERLAPPED at = at_offset(offset);
  DWORD put = 0;
  if (WriteFile(handle, data, transfer_size(count), &put, &at) != 0)
    return static_cast<ssize_t>(put);
  set_errno_from(GetLastError());
  return -1;
}

// _chsize_s returns an error number instead of -1, and sets errno as well.
int tovra_ftruncate(int fd, int64_t size) { return _chsize_s(fd, size) == 0 ? 0 : -1; }

int tovra_close(int fd) {
  // Must come before the close: afterwards the descriptor no longer leads to the handle, and the
  // system may give the same value to a newly opened file, whose slot would then be emptied.
  note_closed(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
  return _close(fd);
}

int tovra_fclose(FILE* file) {
  note_closed(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))));
  return fclose(file);
}

// Each handle is taken out of its slot before it is closed, so a tovra_close that runs meanwhile
// finds no slot to clear. The C library's descriptors and streams are not told: they keep dead
// handles, and text still in stdio buffers is not written. Hence nothing may use them afterwards.
void tovra_close_open_files() {
  for (HANDLE& slot : open_files) {
    HANDLE handle = InterlockedExchangePointer(&slot, nullptr);
    if (handle != nullptr) CloseHandle(handle);
  }
}
