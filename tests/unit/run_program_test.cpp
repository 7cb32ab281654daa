// The child runner of the end-to-end tests: a hung program must fail its test
// within the deadline instead of stopping the suite.
#include "support/run_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/temp_dir.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(RunProgram, StatusOutputsAndInput) {
  TempDir dir;
  // `cat` returns only at the end of its input, so this also needs the runner to close the child's
  // input after writing it.
  ProgramResult r = run_program("/bin/sh", {"-c", "cat; echo err >&2; exit 3"}, dir.path(), "in");
  EXPECT_EQ(r.status, 3);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.out, "in");
  EXPECT_EQ(r.err, "err\n");
}

TEST(RunProgram, KillsAChildPastItsDeadline) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string script;
  };
  // In the second row the outputs end long before the process does. In the third a background
  // process inherits them and can hold them open after the shell is killed, so neither event alone
  // may decide when to stop waiting.
  const Case cases[] = {
      {"writing nothing", "sleep 30"},
      {"outputs closed", "exec >&- 2>&-; sleep 30"},
      {"a child of its own holds the outputs", "sleep 30 & wait"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto start = std::chrono::steady_clock::now();
    ProgramResult r = run_program("/bin/sh", {"-c", c.script}, dir.path(), "", 1);
    // Well below the 30 s sleep, with slack for a slow machine.
    EXPECT_LT(seconds_since(start), 10.0);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.status, -1);
    EXPECT_NE(r.err.find("killed after 1 s"), std::string::npos) << r.err;
  }
}

}  // namespace
