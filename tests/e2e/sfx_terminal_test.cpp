// tovra-sfx at a real terminal: one key press answers without Enter and is not
// echoed; Ctrl-C ends the run, leaving no temporary file and no open line; a
// stop gives the terminal back to the shell and the run goes on after it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "support/sfx_fixture.h"

namespace {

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
           Session session = Session::kOwn, int output = -1) {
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

 private:
  // False once the terminal is closed.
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

// The one-key mode is set before a question is printed: a key typed the
// moment the question shows is never echoed by the terminal itself. Shown
// with an output pipe of one page that holds just room for the banner, so
// that the program stops in the write of its question: the terminal must be
// in the one-key mode by then.
TEST_F(SfxTerminal, KeyModeIsSetBeforeTheQuestionShows) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const int page = static_cast<int>(sysconf(_SC_PAGESIZE));
  ASSERT_EQ(fcntl(out[1], F_SETPIPE_SZ, page), page);
  std::string filler(static_cast<size_t>(page) - kBanner.size(), 'x');
  ASSERT_EQ(write(out[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
  {
    Terminal blocked(make_sfx(plain_archive({stored_member("a.txt", "new")})), work_.path(),
                     Session::kOwn, out[1]);
    ASSERT_TRUE(blocked.started());
    bool stuck = false;
    for (int i = 0; i < 1000 && !stuck; ++i) {
      usleep(2000);
      std::ifstream state("/proc/" + std::to_string(blocked.pid()) + "/wchan");
      std::string where;
      state >> where;
      stuck = where.find("pipe_write") != std::string::npos;
    }
    ASSERT_TRUE(stuck) << "the program never blocked writing its question";
    EXPECT_TRUE(blocked.in_key_mode());
  }
  close(out[0]);
  close(out[1]);

  work_.write("a.txt", "old");
  std::string sfx = make_sfx(plain_archive({stored_member("a.txt", "new")}));
  Terminal term(sfx, work_.path());
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.read_until("[y/N] : ")) << term.screen();
  EXPECT_TRUE(term.in_key_mode());
  // A key typed before the program discards pending input is lost: typed again until it tells.
  ASSERT_TRUE(term.answer("y", "Overwrite a.txt ? [Y/n] : ")) << term.screen();
  EXPECT_TRUE(term.in_key_mode());
  ASSERT_TRUE(term.answer("n", "[Y/n] : No")) << term.screen();
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_NE(term.screen().find("[y/N] : Yes\r\nOverwrite a.txt ? [Y/n] : No\r\n"),
            std::string::npos)
      << term.screen();
  EXPECT_EQ(work_.read("a.txt"), "old");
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

TEST_F(SfxTerminal, StopRestoresTheTerminalAndContinueSetsTheKeyModeAgain) {
  std::string sfx = make_sfx(plain_archive({stored_member("a.txt", "alpha")}));
  Terminal term(sfx, work_.path(), Session::kTests);
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.read_until("[y/N] : "));
  ASSERT_TRUE(term.wait_key_mode()) << term.screen();
  kill(term.pid(), SIGTSTP);
  ASSERT_TRUE(term.wait_stopped());
  EXPECT_TRUE(term.in_line_mode());
  kill(term.pid(), SIGCONT);
  ASSERT_TRUE(term.wait_key_mode());
  ASSERT_TRUE(term.answer("y", "[y/N] : Yes")) << term.screen();
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_TRUE(term.in_line_mode());
  EXPECT_EQ(work_.read("a.txt"), "alpha");
}

// At a question the line is open: an ending signal ends it, so that the
// shell's prompt starts on a line of its own, and gives the terminal back.
TEST_F(SfxTerminal, EndingSignalEndsTheOpenLine) {
  std::string sfx = make_sfx(plain_archive({stored_member("a.txt", "alpha")}));
  const std::string prompt =
      "Extract the contents of this SFX into the current directory ? [y/N] : ";
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    SCOPED_TRACE(strsignal(signal));
    Terminal term(sfx, work_.path());
    ASSERT_TRUE(term.started());
    ASSERT_TRUE(term.read_until(prompt));
    ASSERT_TRUE(term.wait_key_mode()) << term.screen();
    kill(term.pid(), signal);
    EXPECT_EQ(term.wait_exit(), 1);
    EXPECT_EQ(term.screen().substr(term.screen().find(prompt)), prompt + "\r\n");
    EXPECT_TRUE(term.in_line_mode());
    EXPECT_TRUE(files().empty());
  }
}

}  // namespace
