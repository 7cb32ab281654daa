// A real program at a pseudo-terminal, for the end-to-end tests: what it
// shows, keys typed at it, signals, its terminal modes and its end.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

// How the program meets its terminal.
enum class Session {
  kOwn,  // a session of its own with the terminal as its controlling one (keys like Ctrl-C)
  // the test's session, in a group of its own: a stop signal really stops it
  // (a new session's group would be orphaned, and the stop discarded)
  kTests,
};

class Terminal {
 public:
  // `output`, when given, becomes the program's standard output instead of
  // the terminal.
  Terminal(const std::string& program, const std::string& directory,
           Session session = Session::kOwn, int output = -1)
      : Terminal(program, {}, directory, session, output) {}
  Terminal(const std::string& program, const std::vector<std::string>& args,
           const std::string& directory, Session session = Session::kOwn, int output = -1) {
    if (session == Session::kOwn) {
      pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    } else {
      int slave = -1;
      if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) return;
      pid_ = fork();
      if (pid_ == 0) {
        setpgid(0, 0);
        for (int fd = 0; fd <= 2; ++fd) dup2(slave, fd);
        close(slave);
        close(master_);
      } else {
        close(slave);
      }
    }
    if (pid_ == 0) {
      if (output >= 0) dup2(output, STDOUT_FILENO);
      // As from a shell: other tests of this process ignore SIGPIPE for themselves.
      signal(SIGPIPE, SIG_DFL);
      if (chdir(directory.c_str()) != 0) _exit(127);
      std::vector<char*> argv = {const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  ~Terminal() {
    if (master_ >= 0) close(master_);
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }

  // Reads until `marker` has appeared (true) or the program ends or 10 s pass.
  bool read_until(const std::string& marker) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (screen_.find(marker) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!read_some(100)) return screen_.find(marker) != std::string::npos;
    }
    return true;
  }
  void type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The program discards input that arrives before it reads a key, and the
  // prompt shows before that: a key is typed again until `response` shows.
  bool answer(const std::string& key, const std::string& response) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      // A key typed before the program has turned echo off would be echoed by
      // the terminal itself, in front of the answer word.
      if (!wait_key_mode()) return false;
      type(key);
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      while (std::chrono::steady_clock::now() < deadline) {
        if (screen_.find(response) != std::string::npos) return true;
        if (!read_some(50)) return screen_.find(response) != std::string::npos;
      }
    }
    return false;
  }
  int wait_exit() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (read_some(100) && std::chrono::steady_clock::now() < deadline) {
    }
    if (alive()) kill(pid_, SIGKILL);
    if (!reaped_) waitpid(pid_, &status_, 0);
    reaped_ = true;
    drain_after_exit();
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  const std::string& screen() const { return screen_; }
  pid_t pid() const { return pid_; }

  // True once the terminal has echo and canonical input off (the program is
  // about to read a key), false after 10 s or when the program has ended.
  bool wait_key_mode() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (in_key_mode()) return true;
      if (!read_some(1)) return false;
    }
    return false;
  }
  // Echo and canonical input, as a shell expects the terminal, are both on.
  bool in_line_mode() const {
    termios mode;
    return tcgetattr(master_, &mode) == 0 && (mode.c_lflag & (ECHO | ICANON)) == (ECHO | ICANON);
  }
  // Waits until the program has stopped (true), or 10 s pass.
  bool wait_stopped() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      pid_t got = waitpid(pid_, &status, WUNTRACED | WNOHANG);
      if (got == pid_ && WIFSTOPPED(status)) return true;
      if (got == pid_) {
        reaped_ = true;
        status_ = status;
        return false;
      }
      read_some(1);
    }
    return false;
  }

  // Echo and canonical input are both off: a key is read alone, not echoed.
  bool in_key_mode() const {
    termios mode;
    return tcgetattr(master_, &mode) == 0 && (mode.c_lflag & (ECHO | ICANON)) == 0;
  }

  // Reads what is there within `timeout_ms`; false once the terminal is closed.
  bool read_some(int timeout_ms) {
    pollfd fd = {master_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0) return !(fd.revents & (POLLHUP | POLLERR)) && alive();
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    screen_.append(buffer, static_cast<size_t>(n));
    return true;
  }

 private:
  // What the program wrote just before it ended can reach this side of the
  // terminal after the hangup does (the terminal layer hands it on later, the
  // more so on a busy machine): read on for a while, until it has been quiet.
  void drain_after_exit() {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    auto quiet_since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < until) {
      pollfd fd = {master_, POLLIN, 0};
      char buffer[4096];
      ssize_t n = poll(&fd, 1, 10) > 0 ? read(master_, buffer, sizeof buffer) : 0;
      if (n > 0) {
        screen_.append(buffer, static_cast<size_t>(n));
        quiet_since = std::chrono::steady_clock::now();
      } else {
        if (std::chrono::steady_clock::now() - quiet_since > std::chrono::milliseconds(100)) return;
        usleep(5000);
      }
    }
  }
  // Reaps the program once it has ended, keeping its status.
  bool alive() {
    if (reaped_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == 0) return true;
    reaped_ = true;
    return false;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::string screen_;
};
