// The start shared by the tests' child processes: three pipes, a fork, the
// pipes as standard input, output and error, the directory, and exec.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct SpawnedChild {
  pid_t pid = -1;
  int in = -1;   // the test's end of the child's standard input
  int out = -1;  // ... of its standard output
  int err = -1;  // ... of its standard error
};

enum class ChildGroup {
  kOwnSession,  // no controlling terminal; a group of its own
  kOwnGroup,    // a group of its own in the tests' session
};

// Starts `program` with `args` in `directory`. SIGPIPE is back to its default
// in the child (the tests ignore it for themselves); `prepare` runs in the
// child last, just before exec. A child that cannot start exits with 127.
SpawnedChild spawn_child(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory, ChildGroup group,
                         const std::function<void()>& prepare = {});

// Kills the child's group and the child, and reaps it.
void kill_child(pid_t pid, int* status = nullptr);
