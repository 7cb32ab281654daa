// tovra-sfx and the signals that end a run in the middle of a member, signals
// inherited as ignored, and standard descriptors closed when it starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "support/child_process.h"
#include "support/dir_state.h"
#include "support/fault_members.h"
#include "support/sfx_fixture.h"

namespace {

// Large enough that its progress marks overfill a one-page pipe: the child
// cannot finish it while the test reads nothing.
constexpr uint32_t kBigMember = 2 << 20;

class SfxSignals : public SfxTest {
 protected:
  void SetUp() override {
    sfx_ =
        make_sfx(plain_archive({zeros_member("a.txt", kBigMember), stored_member("z.txt", "z")}));
    work_.write("a.txt", "old");
    ASSERT_EQ(link(work_.path("a.txt").c_str(), work_.path("old.hl").c_str()), 0);
    before_ = dir_state(work_.path());
  }
  // Started with the overwrite question answered Yes; returns once a.txt's
  // output is open and being written (its first progress mark has shown).
  void start_mid_member(ChildProcess* child) {
    child->type("yy");
    ASSERT_TRUE(child->read_until(extracting("a.txt"))) << child->out();
    ASSERT_TRUE(child->read_until("\r[", child->out().find(extracting("a.txt")))) << child->out();
  }
  ChildOptions mid_member_options() const {
    ChildOptions options;
    options.small_output_pipe = true;
    return options;
  }

  std::string sfx_;
  DirState before_;
};

TEST_F(SfxSignals, EndingSignalMidMemberPutsTheOldFileBack) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    SCOPED_TRACE(strsignal(signal));
    ChildProcess child(sfx_, work_.path(), mid_member_options());
    start_mid_member(&child);
    if (signal == SIGPIPE)
      child.close_output();  // the next progress mark meets a closed pipe
    else
      child.send_signal(signal);
    ProgramResult r = child.finish(10);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(without_progress(r.out),
              kBanner + kExtractYes + overwrite("a.txt", true) + extracting("a.txt"));
    EXPECT_EQ(r.err, "");
    // The same file under both names, no temporary, nothing moved aside left.
    EXPECT_EQ(dir_state(work_.path()), before_);
  }
}

// As under nohup: a signal ignored when the program starts stays ignored.
TEST_F(SfxSignals, SignalInheritedAsIgnoredStaysIgnored) {
  for (int signal : {SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    ChildOptions options = mid_member_options();
    options.ignored_signals = {signal};
    ChildProcess child(sfx_, work_.path(), options);
    start_mid_member(&child);
    child.send_signal(signal);
    ProgramResult r = child.finish(10);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(without_progress(r.out), kBanner + kExtractYes + overwrite("a.txt", true) +
                                           both_lines("a.txt") + both_lines("z.txt"));
    DirState want = before_;
    want["a.txt"] = file_entry(std::string(kBigMember, '\0'));
    want["z.txt"] = file_entry("z");
    EXPECT_EQ(comparable(dir_state(work_.path()), want), want);
    // Back to the old file for the next row.
    ASSERT_EQ(unlink(work_.path("a.txt").c_str()), 0);
    ASSERT_EQ(unlink(work_.path("z.txt").c_str()), 0);
    ASSERT_EQ(link(work_.path("old.hl").c_str(), work_.path("a.txt").c_str()), 0);
  }
}

// Descriptors 0 to 2 closed at the start are the null device during the run,
// never one of its files (the library temp is open while the question waits).
TEST_F(SfxSignals, ClosedStandardDescriptorsLeadToTheNullDevice) {
  sfx_ = make_sfx(plain_archive({stored_member("a.txt", "new")}));
  char* real = realpath(work_.path().c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string library = std::string(real) + "/0.tmp";
  free(real);
  struct Case {
    std::vector<int> closed;
    std::string out;  // what the test sees of standard output
  };
  const Case cases[] = {
      {{1}, ""},
      {{2}, kBanner + kExtractYes + overwrite("a.txt", true) + both_lines("a.txt")},
      {{1, 2}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.closed));
    clear_directory(work_);
    work_.write("a.txt", "old");
    ChildOptions options;
    options.closed_descriptors = c.closed;
    ChildProcess child(sfx_, work_.path(), options);
    child.type("y");  // the overwrite question then waits for its key
    ASSERT_TRUE(wait_for_open_file(child.pid(), library));
    for (int fd : c.closed) EXPECT_EQ(descriptor_target(child.pid(), fd), "/dev/null") << fd;
    child.type("y");
    ProgramResult r = child.finish(10);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(comparable(dir_state(work_.path()), {{"a.txt", file_entry("new")}}),
              (DirState{{"a.txt", file_entry("new")}}));
  }

  // Without standard input the end of input answers: the default No.
  clear_directory(work_);
  ChildOptions options;
  options.closed_descriptors = {0};
  ChildProcess child(sfx_, work_.path(), options);
  ProgramResult r = child.finish(10);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kBanner + kExtractNo);
  EXPECT_EQ(dir_state(work_.path()), DirState{});
}

}  // namespace
