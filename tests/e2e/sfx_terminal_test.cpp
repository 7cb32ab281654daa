// tovra-sfx at a real terminal: one key press answers without Enter and is not
// echoed; Ctrl-C ends the run, leaving no temporary file.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "support/sfx_fixture.h"

namespace {

class Terminal {
 public:
  Terminal(const std::string& program, const std::string& directory) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(directory.c_str()) != 0) _exit(127);
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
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
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  const std::string& screen() const { return screen_; }

 private:
  // True once the terminal has echo and canonical input off (the program is
  // about to read a key), false after 10 s or when the program has ended.
  bool wait_key_mode() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      termios mode;
      if (tcgetattr(master_, &mode) == 0 && (mode.c_lflag & (ECHO | ICANON)) == 0) return true;
      if (!read_some(1)) return false;
    }
    return false;
  }
  // False once the terminal is closed.
  bool read_some(int timeout_ms) {
    pollfd fd = {master_, POLLIN, 0};
    if (poll(&fd, 1, timeout_ms) <= 0) return !(fd.revents & (POLLHUP | POLLERR)) && alive();
    char buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    screen_.append(buffer, static_cast<size_t>(n));
    return true;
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

using SfxTerminal = SfxTest;

TEST_F(SfxTerminal, OneKeyWithoutEnterAnswersAndIsNotEchoed) {
  work_.write("b.txt", "old");
  std::string sfx =
      make_sfx(plain_archive({stored_member("a.txt", "alpha"), stored_member("b.txt", "new")}));
  Terminal term(sfx, work_.path());
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.read_until("[y/N] : ")) << term.screen();
  ASSERT_TRUE(term.answer("y", "Overwrite b.txt ? [Y/n] : ")) << term.screen();
  ASSERT_TRUE(term.answer("n", "[Y/n] : No")) << term.screen();
  EXPECT_EQ(term.wait_exit(), 0);
  // The terminal turns "\n" into "\r\n"; no key appears before its echo word.
  EXPECT_NE(term.screen().find("[y/N] : Yes\r\n"), std::string::npos) << term.screen();
  EXPECT_NE(term.screen().find("Overwrite b.txt ? [Y/n] : No\r\n"), std::string::npos)
      << term.screen();
  EXPECT_EQ(work_.read("a.txt"), "alpha");
  EXPECT_EQ(work_.read("b.txt"), "old");
}

TEST_F(SfxTerminal, CtrlCEndsTheRunAndRemovesTemporaries) {
  work_.write("a.txt", "old");
  std::string sfx = make_sfx(plain_archive({stored_member("a.txt", "new")}));
  Terminal term(sfx, work_.path());
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.read_until("[y/N] : "));
  ASSERT_TRUE(term.answer("y", "Overwrite a.txt ? [Y/n] : ")) << term.screen();
  // The library temp exists while the question waits.
  EXPECT_TRUE(work_.exists("0.tmp"));
  term.type("\x03");
  EXPECT_EQ(term.wait_exit(), 1);
  EXPECT_EQ(files(), std::set<std::string>{"a.txt"});
  EXPECT_EQ(work_.read("a.txt"), "old");
}

}  // namespace
