/*
 * Runs a program until it ends or a deadline passes, feeding its input and collecting both outputs
 * in one poll loop. The overload with plain input fills in the options and forwards to the other,
 * which may first add the suite's target to a pack command. Environment, limits and redirections
 * are applied in the child, so they do not change the test process. The sfx functions at the end
 * let environment variables override the build's own program and target.
 */
#include "support/run_program.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "support/spawn.h"

namespace {

// The monotonic clock keeps the deadline in place when the system time is changed.
int64_t now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const std::string& directory, const std::string& input,
                          int deadline_seconds) {
  ProgramOptions options;
  options.input = input;
  options.deadline_seconds = deadline_seconds;
  return run_program(program, args, directory, options);
}

namespace {

// `tovra pack` writes the program of the suite's target, unless the command
// names a program or a target of its own (or none at all).
std::vector<std::string> for_the_target(const std::string& program,
                                        const std::vector<std::string>& args) {
  if (program != TOVRA_CLI_PATH || args.empty() || args[0] != "pack" ||
      sfx_target() == TOVRA_SFX_HOST_TARGET)
    return args;
  for (const std::string& a : args)
    if (a == "--stub" || a == "--target" || a == "--archive-only" || a == "--list-targets")
      return args;
  std::vector<std::string> with = args;
  // The option goes right after the command word: "pack a b" becomes "pack --target T a b".
  with.insert(with.begin() + 1, {"--target", sfx_target()});
  return with;
}

}  // namespace

ProgramResult run_program(const std::string& program, const std::vector<std::string>& given_args,
                          const std::string& directory, const ProgramOptions& options) {
  const std::vector<std::string> args =
      options.args_as_given ? given_args : for_the_target(program, given_args);
  const std::string& input = options.input;
  const int deadline_seconds = options.deadline_seconds;
  const int64_t started = now_ms();
  const int64_t deadline = started + int64_t{deadline_seconds} * 1000;
  SpawnedChild child = spawn_child(program, args, directory, ChildGroup::kOwnSession, [&options] {
    // putenv keeps the pointer it is given, so each setting needs a copy that is never freed.
    for (const std::string& setting : options.environment) putenv(strdup(setting.c_str()));
    auto limit = [](int resource, long long bytes) {
      // A negative value leaves the resource as inherited.
      if (bytes < 0) return;
      rlimit r = {static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
      setrlimit(resource, &r);
    };
    limit(RLIMIT_FSIZE, options.file_size_limit);
    limit(RLIMIT_AS, options.address_space_limit);
    if (options.discard_output || !options.output_file.empty()) {
      // Discarding takes precedence when an output file is named too. The file must exist, as open
      // is not asked to create it.
      const char* path = options.discard_output ? "/dev/null" : options.output_file.c_str();
      int file = open(path, O_WRONLY);
      dup2(file, 1);
      close(file);
    }
    // Comes after the redirection, so that descriptor 1 can be closed even when it was redirected.
    for (int fd : options.closed) close(fd);
  });
  const pid_t pid = child.pid;
  // A child that ends without reading its input then gives a failed write here, where SIGPIPE
  // would end the test.
  signal(SIGPIPE, SIG_IGN);

  ProgramResult result;
  size_t written = 0;
  int in_fd = child.in;
  if (input.empty()) {
    close(in_fd);
    in_fd = -1;
  } else {
    // A blocking write of a large input could wait on a child that is itself waiting for its full
    // output pipe to be read.
    fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  bool out_open = true, err_open = true;
  // Signal 0 means that none is to be sent, so the search for the marker is skipped from the
  // start.
  bool signalled = options.signal == 0;
  auto maybe_signal = [&] {
    if (signalled) return;
    // The whole output so far is searched, so a marker split over two reads is found. An empty one
    // matches at once.
    if ((result.out + result.err).find(options.signal_after) != std::string::npos) {
      kill(pid, options.signal);
      signalled = true;
    }
  };
  while (out_open || err_open) {
    maybe_signal();
    int64_t left = deadline - now_ms();
    if (left <= 0) {
      result.timed_out = true;
      break;
    }
    pollfd fds[3];
    int n = 0;
    // Slots shift as pipes close: without standard output, standard error is in slot 0 and the
    // input in slot 1. An index of -1 marks a pipe not polled this time.
    int out_at = -1, err_at = -1, in_at = -1;
    if (out_open) {
      fds[n] = {child.out, POLLIN, 0};
      out_at = n++;
    }
    if (err_open) {
      fds[n] = {child.err, POLLIN, 0};
      err_at = n++;
    }
    if (in_fd >= 0) {
      fds[n] = {in_fd, POLLOUT, 0};
      in_at = n++;
    }
    int wait = static_cast<int>(left);
    if (!signalled) wait = wait < 5 ? wait : 5;  // look for the moment to signal often
    int ready = poll(fds, static_cast<nfds_t>(n), wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) continue;  // the deadline is tested above
    char buffer[65536];
    auto drain = [&](int at, int fd, std::string* into, bool* open) {
      if (at < 0 || fds[at].revents == 0) return;
      ssize_t got = read(fd, buffer, sizeof buffer);
      if (got <= 0)
        *open = false;
      else
        into->append(buffer, static_cast<size_t>(got));
    };
    drain(out_at, child.out, &result.out, &out_open);
    drain(err_at, child.err, &result.err, &err_open);
    if (in_at >= 0 && fds[in_at].revents != 0) {
      ssize_t put = write(in_fd, input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      // A failed write gives up the rest of the input, while the outputs are still read to their
      // end.
      if (put < 0 || written == input.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
  }
  // Still open when the loop ended before all the input was taken.
  if (in_fd >= 0) close(in_fd);
  close(child.out);
  close(child.err);
  int status = 0;
  // Both pipes closed does not mean the child is done: it keeps the deadline too.
  while (!result.timed_out && waitpid(pid, &status, WNOHANG) == 0) {
    // The marker may have come with the last read, after the loop's own test.
    maybe_signal();
    if (now_ms() >= deadline) {
      result.timed_out = true;
      break;
    }
    usleep(1000);
  }
  // Output collected before the deadline is kept, and the note about the kill is appended to
  // standard error.
  if (result.timed_out) {
    kill_child(pid, &status);
    result.status = -1;
    result.err +=
        "run_program: " + program + " killed after " + std::to_string(deadline_seconds) + " s\n";
    return result;
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // A child ended by SIGTERM gives status -1 and signal 15; a normal exit gives its code and
  // signal 0.
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

std::string sfx_program() {
  const char* chosen = getenv(kSfxProgramVariable);
  // A variable that is set but empty counts as not set.
  return chosen != nullptr && *chosen != '\0' ? chosen : TOVRA_SFX_PATH;
}
std::string cli_program() { return TOVRA_CLI_PATH; }

std::string sfx_target() {
  const char* chosen = getenv(kSfxTargetVariable);
  return chosen != nullptr && *chosen != '\0' ? chosen : TOVRA_SFX_HOST_TARGET;
}

// Compares the paths as text, so another path to the same file counts as a different program.
bool sfx_is_host_program() { return sfx_program() == TOVRA_SFX_PATH; }

const std::vector<unsigned char>& sfx_bytes() {
  // Read once, at the first call: a later change of the variable or the file is not seen. A file
  // that cannot be opened gives an empty vector.
  static const std::vector<unsigned char> bytes = [] {
    std::ifstream in(sfx_program(), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
  }();
  return bytes;
}
