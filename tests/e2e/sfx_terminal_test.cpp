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
#include "support/terminal.h"

namespace {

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
