/*
 * Small helpers that the commands share: error lines, method lookup in the method table,
 * descriptors, and reading input where "-" means standard input. They are independent of each
 * other except that the reading goes through open_input_path and the name lists through
 * encodable_methods.
 */
#include "tovra/cli.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "methods/encoders.h"

void cli_error(const std::string& command, const std::string& message) {
  // Output already printed appears before the error when both streams go to the same place.
  fflush(stdout);
  fprintf(stderr, "tovra %s: %s\n", command.c_str(), message.c_str());
}

std::string error_text(int error) { return strerror(error); }

// Must run before other files are opened. Going upwards means that the lowest free descriptor is
// the one being tested: with 0 and 2 closed, the first open gives 0 and the second gives 2.
void guard_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    // open takes the lowest free descriptor, which is this one.
    if (null != fd && null >= 0) close(null);
  }
}

const MethodInfo* parse_method(const std::string& text) {
  if (const MethodInfo* m = find_method_by_name(text.c_str())) return m;
  // strtol on an empty text would leave `end` on the terminator and give 0, which would pass for
  // method 0.
  if (text.empty()) return nullptr;
  char* end = nullptr;
  errno = 0;
  long number = strtol(text.c_str(), &end, 10);
  // "12x" fails on *end and "40000" on the 16-bit range, which would otherwise wrap in the cast.
  if (errno != 0 || *end != '\0' || number < INT16_MIN || number > INT16_MAX) return nullptr;
  return find_method(static_cast<int16_t>(number));
}

std::vector<const MethodInfo*> encodable_methods() {
  int count = 0;
  const MethodInfo* rows = method_rows(&count);
  std::vector<const MethodInfo*> methods;
  for (int i = 0; i < count; ++i)
    if (find_encoder(rows[i].number) != nullptr) methods.push_back(&rows[i]);
  return methods;
}

std::string method_names(bool encodable) {
  std::vector<const MethodInfo*> methods;
  if (encodable) {
    methods = encodable_methods();
  } else {
    int count = 0;
    const MethodInfo* rows = method_rows(&count);
    for (int i = 0; i < count; ++i)
      if (rows[i].core != nullptr) methods.push_back(&rows[i]);
  }
  std::string names;
  for (const MethodInfo* m : methods) {
    if (!names.empty()) names += ", ";
    names += m->cli_name;
  }
  return names;
}

std::string member_method_text(int32_t method_field) {
  // Compared in full width before the field is cut to its low 16 bits; 0xFFFE then reads as -2.
  if (method_field == kMethodStored) return "stored";
  return method_name(static_cast<int16_t>(method_field & 0xFFFF));
}

std::string temporary_directory() {
  const char* dir = getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

unsigned current_umask() {
  // Read once, before any thread starts writing files.
  static const unsigned mask = [] {
    // The umask can be read just by setting it, so it is changed and put straight back.
    mode_t m = umask(022);
    umask(m);
    return static_cast<unsigned>(m);
  }();
  return mask;
}

int open_input_path(const std::string& path) {
  // The duplicate lets callers close what they get without closing standard input itself.
  return path == "-" ? dup(0) : open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

bool read_whole_file(const std::string& path, std::vector<uint8_t>* out, std::string* error) {
  int fd = open_input_path(path);
  if (fd < 0) {
    *error = error_text(errno);
    return false;
  }
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    *error = error_text(EISDIR);
    return false;
  }
  out->clear();
  uint8_t buffer[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      // A signal that interrupts the read is no error; the same read is tried again.
      if (errno == EINTR) continue;
      *error = error_text(errno);
      close(fd);
      return false;
    }
    out->insert(out->end(), buffer, buffer + n);
  }
  close(fd);
  return true;
}
