// What a command delivers on standard output must arrive: a listing, a
// test's lines or a layout that could not be written end the command with
// one line and status 1, never with success.
#include <gtest/gtest.h>
#include <signal.h>

#include "support/sfx_fixture.h"

namespace {

using CliOutput = SfxTest;

TEST_F(CliOutput, AFullStandardOutputFailsTheCommand) {
  std::string sfx = make_sfx(plain_archive(
      {stored_member("a.txt", "alpha"), sixpack_member("b.txt", std::string(5000, 'b'))}));
  ProgramOptions full;
  full.output_file = "/dev/full";
  for (std::vector<std::string> args : {std::vector<std::string>{"list"},
                                        {"list", "-v"},
                                        {"list", "-1"},
                                        {"list", "-0"},
                                        {"list", "--json"},
                                        {"list", "--test"},
                                        {"test"},
                                        {"info"}}) {
    std::string command = args[0];
    SCOPED_TRACE(args.size() > 1 ? command + " " + args[1] : command);
    args.push_back(sfx);
    ProgramResult r = run_program(cli_program(), args, work_.path(), full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tovra " + command + ": standard output: No space left on device\n");
    // The same command that can write succeeds.
    EXPECT_EQ(run_program(cli_program(), args, work_.path()).status, 0);
  }
}

// With SIGPIPE ignored, a reader that goes away is a failed write like any
// other (at its default, the signal ends the command, as for every tool).
TEST_F(CliOutput, AReaderThatLeavesFailsTheCommandWhenSigpipeIsIgnored) {
  std::vector<MemberRecord> members;
  for (int i = 0; i < 3000; ++i) members.push_back(stored_member(std::to_string(i) + ".txt", ""));
  std::string sfx = make_sfx(plain_archive(members));
  for (const char* form : {"--json", "-v"}) {
    SCOPED_TRACE(form);
    // The command's status goes to standard error behind its own lines.
    ProgramResult r = run_program(
        "/bin/sh",
        {"-c", "trap '' PIPE; (\"$0\" list $1 \"$2\"; echo \"status $?\" >&2) | head -c 10",
         cli_program(), form, sfx},
        work_.path());
    EXPECT_EQ(r.out.size(), 10u);
    EXPECT_EQ(r.err, "tovra list: standard output: Broken pipe\nstatus 1\n");
  }
}

}  // namespace
