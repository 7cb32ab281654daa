/*
 * Starts a program in a process group of its own and lets a test steer it through pipes. The
 * constructor applies the options in the child before exec. read_until and finish append to the
 * same output string, so text read early is still part of the final result. A descriptor member of
 * -1 means that end is closed already. finish reaps the child, after which the destructor leaves
 * the pid alone.
 */
#include "support/child_process.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/spawn.h"

namespace {

using Clock = std::chrono::steady_clock;

// A page: the smallest pipe the kernel gives.
constexpr int kSmallPipe = 4096;

bool expired(Clock::time_point deadline) { return Clock::now() >= deadline; }

// A deadline already passed gives 0, because poll would take a negative timeout as no limit.
int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::string& directory,
                           const ChildOptions& options) {
  SpawnedChild child =
      spawn_child(program, options.arguments, directory, ChildGroup::kOwnGroup, [&options] {
        // The child's end is standard output now; the pipe is one page before it writes.
        if (options.small_output_pipe) fcntl(1, F_SETPIPE_SZ, kSmallPipe);
        for (int s : options.ignored_signals) signal(s, SIG_IGN);
        if (options.file_size_limit != RLIM_INFINITY) {
          rlimit limit = {options.file_size_limit, options.file_size_limit};
          if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        }
        // Closing comes after the pipe was resized through descriptor 1, which may itself be in
        // this list.
        for (int fd : options.closed_descriptors) close(fd);
        if (options.prepare) options.prepare();
      });
  pid_ = child.pid;
  in_ = child.in;
  out_fd_ = child.out;
  err_fd_ = child.err;
  // A closed output of the child must not end the test.
  signal(SIGPIPE, SIG_IGN);
}

ChildProcess::~ChildProcess() {
  for (int fd : {in_, out_fd_, err_fd_})
    if (fd >= 0) close(fd);
  // Once reaped, the pid may belong to another process, so it must not be killed here.
  if (pid_ > 0 && !reaped_) kill_child(pid_);
}

void ChildProcess::type(const std::string& keys) {
  if (in_ < 0) return;
  ssize_t put = write(in_, keys.data(), keys.size());
  (void)put;  // a child that has ended reads no keys
}

void ChildProcess::close_input() {
  if (in_ >= 0) close(in_);
  // With -1 stored, finish and the destructor can close again without hitting a descriptor number
  // that has since been reused.
  in_ = -1;
}

bool ChildProcess::read_until(const std::string& marker, size_t from, int seconds) {
  auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (out_.find(marker, from) == std::string::npos) {
    if (out_fd_ < 0 || expired(deadline)) return false;
    pollfd fd = {out_fd_, POLLIN, 0};
    // A timeout or an interrupted poll returns to the loop head, where the deadline decides.
    if (poll(&fd, 1, remaining_ms(deadline)) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(out_fd_, buffer, sizeof buffer);
    if (n <= 0) return out_.find(marker, from) != std::string::npos;
    out_.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

void ChildProcess::close_output() {
  if (out_fd_ >= 0) close(out_fd_);
  out_fd_ = -1;
}

void ChildProcess::send_signal(int signal) { kill(pid_, signal); }

ProgramResult ChildProcess::finish(int seconds) {
  auto deadline = Clock::now() + std::chrono::seconds(seconds);
  // A child that reads to the end of its input would otherwise never finish its output.
  close_input();
  ProgramResult result;
  while ((out_fd_ >= 0 || err_fd_ >= 0) && !expired(deadline)) {
    pollfd fds[2];
    int n = 0;
    // Leads from a poll slot back to its member: when standard output is closed already, slot 0 is
    // standard error.
    int* owners[2];
    for (int* fd : {&out_fd_, &err_fd_}) {
      if (*fd < 0) continue;
      fds[n] = {*fd, POLLIN, 0};
      owners[n++] = fd;
    }
    int ready = poll(fds, static_cast<nfds_t>(n), remaining_ms(deadline));
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < n && ready > 0; ++i) {
      // A closed pipe may report only POLLHUP, so any event leads to a read, whose 0 then marks
      // the end.
      if (fds[i].revents == 0) continue;
      char buffer[65536];
      ssize_t got = read(*owners[i], buffer, sizeof buffer);
      if (got <= 0) {
        close(*owners[i]);
        *owners[i] = -1;
      } else {
        (owners[i] == &out_fd_ ? out_ : err_).append(buffer, static_cast<size_t>(got));
      }
    }
  }
  int status = 0;
  // A child can close its outputs and go on running, so its end is awaited under the same
  // deadline.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (expired(deadline)) {
      result.timed_out = true;
      kill_child(pid_, &status);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  reaped_ = true;
  // A child ended by a signal has no exit code and gives -1.
  result.status = !result.timed_out && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = out_;
  result.err = err_;
  if (result.timed_out) result.err += "child_process: killed after the deadline\n";
  return result;
}

std::string descriptor_target(pid_t pid, int fd) {
  std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  char target[PATH_MAX];
  ssize_t n = readlink(link.c_str(), target, sizeof target);
  // readlink adds no terminating null, so the length must come from its result.
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
}

bool wait_for_open_file(pid_t pid, const std::string& path, int seconds) {
  auto deadline = Clock::now() + std::chrono::seconds(seconds);
  std::string directory = "/proc/" + std::to_string(pid) + "/fd";
  while (!expired(deadline)) {
    DIR* fds = opendir(directory.c_str());
    if (fds == nullptr) return false;  // the process has ended
    bool found = false;
    while (dirent* e = readdir(fds)) {
      // Skips "." and ".."; the other names here are descriptor numbers, as stoi needs.
      if (e->d_name[0] == '.') continue;
      if (descriptor_target(pid, std::stoi(e->d_name)) == path) found = true;
    }
    closedir(fds);
    if (found) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}
