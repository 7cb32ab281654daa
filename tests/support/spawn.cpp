/*
 * Starts a program with its three standard streams on pipes, and ends it by force. spawn_child
 * returns the pid with the caller's pipe ends, which the caller closes; kill_child relies on the
 * child leading a process group of its own.
 */
#include "support/spawn.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

SpawnedChild spawn_child(const std::string& program, const std::vector<std::string>& args,
                         const std::string& directory, ChildGroup group,
                         const std::function<void()>& prepare) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0)
    throw std::runtime_error("pipe failed");
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A group of its own, so that a kill at the deadline reaches it whole.
    if (group == ChildGroup::kOwnSession)
      setsid();
    else
      setpgid(0, 0);
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
      close(fd);
    if (chdir(directory.c_str()) != 0) _exit(127);
    signal(SIGPIPE, SIG_DFL);
    if (prepare) prepare();
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held a write end of the output pipes, reading them would never reach end of
  // file.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  return {pid, in_pipe[1], out_pipe[0], err_pipe[0]};
}

void kill_child(pid_t pid, int* status) {
  // A negative pid means the whole group; the second kill covers a child that has not yet made its
  // group.
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  waitpid(pid, status, 0);
}
