// Failure rows of the run that a self-extracting file cannot provoke from
// outside, driven in process.
#include "sfx/run.h"

#include <gtest/gtest.h>

#include "sfx/members.h"
#include "sfx/temp_names.h"
#include "support/captured_run.h"
#include "support/temp_dir.h"

namespace {

TEST(RunSfx, OwnExecutableThatCannotBeOpened) {
  TempDir dir;
  ScopedChdir here(dir.path());
  // The "y" answers the question about extracting, so the run gets past it to opening its own
  // file.
  CapturedRun run("y");
  EXPECT_EQ(run_sfx(run.run(), "/nonexistent/self.sfx"), 1);
  EXPECT_EQ(run.out(),
            "Extract the contents of this SFX into the current directory ? [y/N] : Yes\n"
            "Error: Can't open /nonexistent/self.sfx for read\n");
  // The failed open must leave nothing behind in the directory the run was started in.
  EXPECT_TRUE(dir.entries().empty());
}

TEST(RunSfx, EmptyPathOfTheExecutable) {
  TempDir dir;
  ScopedChdir here(dir.path());
  CapturedRun run("y");
  EXPECT_EQ(run_sfx(run.run(), ""), 1);
  // The empty path leaves two spaces between "open" and "for"; a substring search skips the
  // question printed before it.
  EXPECT_NE(run.out().find("Error: Can't open  for read\n"), std::string::npos);
}

TEST(ExtractMembers, LibraryThatCannotBeOpened) {
  TempDir dir;
  ScopedChdir here(dir.path());
  CapturedRun run;
  // Nothing creates none.tmp in the new directory, so reading the library has to fail.
  char library[kTempNameSize] = "none.tmp";
  EXPECT_EQ(extract_members(run.run(), library, "*.*", ""), 1);
  EXPECT_EQ(run.out(), "Error: Cannot read the extracted library file\n");
  EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
