/*
 * Covers /proc with an empty file system by entering new namespaces, and finds out beforehand
 * whether this machine allows it. The probe runs hide_proc in a forked child, since the change of
 * namespaces would otherwise stay with the test process. The child's exit status carries the
 * failed step back as an index into kSteps.
 */
#include "support/hidden_proc.h"

#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The steps of hide_proc, in order, for the probe's answer.
constexpr const char* kSteps[] = {
    "cannot make a user namespace",  "cannot map the user namespace's ids",
    "cannot make a mount namespace", "cannot make the mounts private",
    "cannot mount over /proc",       "/proc is still readable under the mount over it"};
constexpr int kStepCount = sizeof kSteps / sizeof kSteps[0];
// The probe's exit status for step i.
constexpr int kFirstStepStatus = 10;

// The kernel takes an id map in a single write, so a short count is a failure and is not
// continued.
bool write_text(const char* path, const char* text) {
  int fd = open(path, O_WRONLY);
  if (fd < 0) return false;
  ssize_t n = write(fd, text, strlen(text));
  close(fd);
  return n == static_cast<ssize_t>(strlen(text));
}

}  // namespace

bool hide_proc(const char** step) {
  if (geteuid() != 0) {
    *step = kSteps[0];
    char map[64];
    // Read before unshare: in the new namespace the ids are unmapped until the maps are written.
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER) != 0) return false;
    *step = kSteps[1];
    // For user 1000 this is "0 1000 1": root inside stands for user 1000 outside.
    snprintf(map, sizeof map, "0 %u 1\n", static_cast<unsigned>(uid));
    if (!write_text("/proc/self/uid_map", map)) return false;
    // Without privilege, the kernel accepts a gid_map only after setgroups has been denied.
    write_text("/proc/self/setgroups", "deny\n");
    snprintf(map, sizeof map, "0 %u 1\n", static_cast<unsigned>(gid));
    if (!write_text("/proc/self/gid_map", map)) return false;
  }
  *step = kSteps[2];
  if (unshare(CLONE_NEWNS) != 0) return false;
  // Nothing mounted here reaches the machine's own mounts.
  *step = kSteps[3];
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  *step = kSteps[4];
  return mount("none", "/proc", "tmpfs", MS_RDONLY, "size=4k") == 0;
}

std::string why_proc_cannot_be_hidden() {
  pid_t pid = fork();
  if (pid < 0) return "no child process";
  if (pid == 0) {
    const char* step = nullptr;
    if (!hide_proc(&step)) {
      // step points into kSteps itself, so comparing addresses suffices; a failure at the third
      // step exits with 12.
      for (int i = 0; i < kStepCount; ++i)
        if (step == kSteps[i]) _exit(kFirstStepStatus + i);
      _exit(1);
    }
    char target[256];
    _exit(readlink("/proc/self/exe", target, sizeof target) < 0
              ? 0
              : kFirstStepStatus + kStepCount - 1);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return "the probe did not end";
  int code = WEXITSTATUS(status);
  if (code == 0) return "";
  if (code >= kFirstStepStatus && code < kFirstStepStatus + kStepCount)
    return kSteps[code - kFirstStepStatus];
  return "the probe failed";
}
