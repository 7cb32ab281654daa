// A real program of the system as a child process that a test steers while it
// runs: keys typed when the test chooses, standard output read up to a marker
// and then left unread (the child blocks on a full pipe), signals sent at a
// known point, and a child started with closed descriptors, ignored signals or
// a file-size limit.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/run_program.h"

struct ChildOptions {
  std::vector<std::string> arguments;   // after the program's own path
  std::vector<int> closed_descriptors;  // closed in the child just before exec
  std::vector<int> ignored_signals;     // set to SIG_IGN before exec, as nohup does
  rlim_t file_size_limit = RLIM_INFINITY;
  // Standard output's pipe holds one page only, so that a child that prints
  // while the test reads nothing blocks soon.
  bool small_output_pipe = false;
  // Runs in the child last, just before exec.
  std::function<void()> prepare;
};

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::string& directory,
               const ChildOptions& options = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  void type(const std::string& keys);
  void close_input();
  // Reads standard output until `marker` has appeared after byte `from` of it
  // (true), or until it closes or `seconds` pass (false).
  bool read_until(const std::string& marker, size_t from = 0, int seconds = 10);
  const std::string& out() const { return out_; }
  // Closes the test's end of standard output: the child's next write meets a
  // closed pipe.
  void close_output();
  void send_signal(int signal);
  // Closes standard input, reads the rest of both outputs and waits for the
  // child; one still running after `seconds` is killed (status -1, timed_out).
  ProgramResult finish(int seconds = kProgramDeadlineSeconds);

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_fd_ = -1, err_fd_ = -1;
  bool reaped_ = false;
  std::string out_, err_;
};

// Where descriptor `fd` of process `pid` leads ("" when it is closed).
std::string descriptor_target(pid_t pid, int fd);
// Waits until one of the descriptors of `pid` leads to `path` (true), or the
// process ends or `seconds` pass (false).
bool wait_for_open_file(pid_t pid, const std::string& path, int seconds = 10);
