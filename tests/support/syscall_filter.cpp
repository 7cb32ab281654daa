#include "support/syscall_filter.h"

#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The architecture the tests and the programs they run are built for.
#if defined(__x86_64__)
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#elif defined(__i386__)
constexpr unsigned kArch = AUDIT_ARCH_I386;
#else
constexpr unsigned kArch = 0;
#endif

}  // namespace

bool refuse_system_calls(const long* numbers, size_t count, int error) {
  if (kArch == 0 || count > kMaxRefusedCalls) return false;
  const unsigned refusal = SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA);
  // Another architecture's calls pass; each refused number jumps to the
  // refusal at the end, past the rest of the tests and the allowance.
  sock_filter program[kMaxRefusedCalls + 6];
  size_t n = 0;
  program[n++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
  program[n++] = BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0);
  program[n++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  program[n++] = BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
  for (size_t i = 0; i < count; ++i) {
    unsigned char to_refusal = static_cast<unsigned char>(count - i);
    program[n++] =
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(numbers[i]), to_refusal, 0);
  }
  program[n++] = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
  program[n++] = BPF_STMT(BPF_RET | BPF_K, refusal);
  sock_fprog filter = {static_cast<unsigned short>(n), program};
  // Needed to install a filter without privileges; harmless with them.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

bool system_call_filters_work() {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // getppid is harmless to refuse and has no arguments to get wrong.
    const long calls[] = {SYS_getppid};
    bool refused =
        refuse_system_calls(calls, 1, ENOSYS) && syscall(SYS_getppid) == -1 && errno == ENOSYS;
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
