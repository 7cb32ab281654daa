/*
 * Calls a function directly when the effective user is not root, and otherwise in a forked child
 * that first gives up root. The child sends the text through a pipe and its outcome as an exit
 * status, which the parent turns into ran and cannot_drop.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exit status of the child, distinct from 0 for done and 1 for a failed write.
constexpr int kCannotDrop = 3;

}  // namespace

Unprivileged run_unprivileged(const std::function<std::string()>& work) {
  Unprivileged result;
  if (geteuid() != 0) {
    result.text = work();
    result.ran = true;
    return result;
  }
  int fds[2];
  if (pipe(fds) != 0) return result;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return result;
  }
  if (pid == 0) {
    close(fds[0]);
    // Groups first: once the uid is dropped they can no longer be cleared.
    if (setgroups(0, nullptr) != 0 ||
        setresgid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0 ||
        setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0 || geteuid() == 0)
      _exit(kCannotDrop);
    std::string text = work();
    for (size_t done = 0; done < text.size();) {
      ssize_t n = write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) _exit(1);
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(fds[1]);
  char buffer[4096];
  // Read to the end before waiting: a text larger than the pipe holds would block the child in
  // write, and waitpid would never return.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    result.text.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  result.cannot_drop = WIFEXITED(status) && WEXITSTATUS(status) == kCannotDrop;
  return result;
}
