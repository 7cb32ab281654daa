// `tovra extract` at a real terminal: the overwrite question is asked there
// and answered with one key; an ending signal at the question gives the
// terminal back and ends the question's line before the shell's prompt.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include "support/sfx_fixture.h"
#include "support/terminal.h"

namespace {

using CliTerminal = SfxTest;

const char kQuestion[] = "Overwrite a.txt? [y]es, [n]o, [A]ll, [N]one: ";

TEST_F(CliTerminal, OneKeyAnswersTheOverwriteQuestion) {
  std::string sfx = make_sfx(plain_archive({stored_member("a.txt", "new")}));
  for (const char* key : {"n", "y"}) {
    SCOPED_TRACE(key);
    work_.write("a.txt", "old");
    Terminal term(cli_program(), {"extract", sfx}, work_.path());
    ASSERT_TRUE(term.started());
    ASSERT_TRUE(term.read_until(kQuestion)) << term.screen();
    std::string echo = std::string(kQuestion) + (key[0] == 'y' ? "yes" : "no");
    ASSERT_TRUE(term.answer(key, echo)) << term.screen();
    EXPECT_EQ(term.wait_exit(), 0);
    EXPECT_EQ(work_.read("a.txt"), key[0] == 'y' ? "new" : "old");
    EXPECT_TRUE(term.in_line_mode());
  }
}

TEST_F(CliTerminal, EndingSignalAtTheQuestionEndsItsLine) {
  std::string sfx = make_sfx(plain_archive({stored_member("a.txt", "new")}));
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    work_.write("a.txt", "old");
    Terminal term(cli_program(), {"extract", sfx}, work_.path());
    ASSERT_TRUE(term.started());
    ASSERT_TRUE(term.read_until(kQuestion)) << term.screen();
    ASSERT_TRUE(term.wait_key_mode()) << term.screen();
    kill(term.pid(), signal);
    EXPECT_EQ(term.wait_exit(), 128 + signal);
    const std::string& screen = term.screen();
    EXPECT_EQ(screen.substr(screen.find(kQuestion)), std::string(kQuestion) + "\r\n");
    EXPECT_TRUE(term.in_line_mode());
    EXPECT_EQ(files(), std::set<std::string>{"a.txt"});
    EXPECT_EQ(work_.read("a.txt"), "old");
  }
}

}  // namespace
