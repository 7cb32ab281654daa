// binfmt_run EMULATOR PROGRAM COMMAND...: runs COMMAND where every ELF file of
// PROGRAM's machine (class, byte order and machine number) is started by
// EMULATOR, as a program of this machine would be: in a user namespace of its
// own (uids and gids 0 to 65535 mapped to the same ones outside, so that the
// suite can still drop to an unprivileged user) with a mount namespace and a
// private binfmt_misc. Nothing outside the namespaces changes. The status is
// COMMAND's; 125 when the namespaces or the registration cannot be made.
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

constexpr int kSetupFailed = 125;
constexpr const char kMapping[] = "0 0 65536\n";
constexpr const char kBinfmtDir[] = "/proc/sys/fs/binfmt_misc";
// The ELF header bytes the registration matches: identification, type, machine.
constexpr int kMatched = 20;
constexpr int kOsAbi = 7;
constexpr int kPaddingEnd = 16;
constexpr int kByteOrder = 5;  // 2: big-endian

int fail(const char* what) {
  fprintf(stderr, "binfmt_run: %s: %s\n", what, strerror(errno));
  return kSetupFailed;
}

bool write_file(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

std::string escaped(const unsigned char* bytes, int n) {
  std::string text;
  char hex[5];
  for (int i = 0; i < n; ++i) {
    snprintf(hex, sizeof hex, "\\x%02x", bytes[i]);
    text += hex;
  }
  return text;
}

// The registration line for PROGRAM's kind of ELF file: the OS/ABI byte is
// left out, and of the type only its low bit (executable or shared object).
bool registration(const char* emulator, const char* program, std::string* line) {
  unsigned char head[kMatched];
  int fd = open(program, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool whole = read(fd, head, sizeof head) == static_cast<ssize_t>(sizeof head);
  close(fd);
  if (!whole || memcmp(head, "\x7f" "ELF", 4) != 0) {
    errno = ENOEXEC;
    return false;
  }
  unsigned char mask[kMatched];
  memset(mask, 0xFF, sizeof mask);
  for (int i = kOsAbi; i < kPaddingEnd; ++i) mask[i] = i == kOsAbi ? 0 : 0xFF;
  mask[head[kByteOrder] == 2 ? kPaddingEnd + 1 : kPaddingEnd] = 0xFE;
  for (int i = 0; i < kMatched; ++i) head[i] &= mask[i];
  // F: the emulator is opened now, so the suite's own namespaces need not see it.
  *line = ":tovra-test:M::" + escaped(head, kMatched) + ":" + escaped(mask, kMatched) + ":" +
          emulator + ":F";
  return true;
}

// In the child, once the parent has written the mappings.
int run_inside(const std::string& line, char** command) {
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return fail("mount private");
  if (mount("binfmt_misc", kBinfmtDir, "binfmt_misc", 0, nullptr) != 0)
    return fail("mount binfmt_misc");
  if (!write_file(std::string(kBinfmtDir) + "/register", line)) return fail("register");
  execvp(command[0], command);
  return fail(command[0]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: binfmt_run EMULATOR PROGRAM COMMAND...\n");
    return kSetupFailed;
  }
  std::string line;
  if (!registration(argv[1], argv[2], &line)) return fail(argv[2]);
  int ready[2], mapped[2];
  if (pipe(ready) != 0 || pipe(mapped) != 0) return fail("pipe");
  pid_t child = fork();
  if (child < 0) return fail("fork");
  if (child == 0) {
    close(ready[0]);
    close(mapped[1]);
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(fail("unshare"));
    char go = 0;
    if (write(ready[1], &go, 1) != 1 || read(mapped[0], &go, 1) != 1) _exit(kSetupFailed);
    close(ready[1]);
    close(mapped[0]);
    _exit(run_inside(line, argv + 3));
  }
  close(ready[1]);
  close(mapped[0]);
  char go = 0;
  if (read(ready[0], &go, 1) != 1) return fail("the child's namespaces");
  std::string proc = "/proc/" + std::to_string(child);
  if (!write_file(proc + "/uid_map", kMapping) || !write_file(proc + "/gid_map", kMapping))
    return fail("uid_map");
  if (write(mapped[1], &go, 1) != 1) return fail("pipe");
  close(mapped[1]);
  // The suite's own signals go to the suite; this one only waits for it.
  signal(SIGINT, SIG_IGN);
  signal(SIGTERM, SIG_IGN);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
