#include "sfx/temp_names.h"

#include <gtest/gtest.h>

#include <string>

#include "sfx/cleanup.h"
#include "support/captured_run.h"
#include "support/temp_dir.h"

namespace {

TEST(MakeTempName, CountsAndWrapsAtAMillion) {
  CapturedRun captured;
  RunContext* run = captured.run();
  EXPECT_STREQ(make_temp_name(run), "0.tmp");
  EXPECT_STREQ(make_temp_name(run), "1.tmp");
  run->names.counter = 999998;
  EXPECT_STREQ(make_temp_name(run), "999998.tmp");
  EXPECT_STREQ(make_temp_name(run), "999999.tmp");
  EXPECT_STREQ(make_temp_name(run), "0.tmp");
  // One shared buffer: the next call overwrites the last name.
  char* first = make_temp_name(run);
  char* second = make_temp_name(run);
  EXPECT_EQ(first, second);
  EXPECT_STREQ(second, "2.tmp");
}

// Each run counts on its own: a second run starts at 0 whatever the first took.
TEST(MakeTempName, RunsCountApart) {
  CapturedRun one, two;
  EXPECT_STREQ(make_temp_name(one.run()), "0.tmp");
  EXPECT_STREQ(make_temp_name(one.run()), "1.tmp");
  EXPECT_STREQ(make_temp_name(two.run()), "0.tmp");
}

TEST(TakeTempName, SkipsTakenNamesAndTheReservedOutput) {
  TempDir dir;
  ScopedChdir here(dir.path());
  dir.write("0.tmp", "user");
  dir.write("2.tmp", "user");
  CapturedRun captured;
  RunContext* run = captured.run();
  set_reserved_output_name(run, "1.tmp");
  char name[kTempNameSize];
  ASSERT_TRUE(take_temp_name(run, name));
  EXPECT_STREQ(name, "3.tmp");
  set_reserved_output_name(run, "");

  // Exclusive creation: a name taken since it was handed out is skipped too.
  run->names.counter = 5;
  char created[kTempNameSize] = "2.tmp";
  ASSERT_TRUE(create_temp_file(run, created));
  EXPECT_STREQ(created, "5.tmp");
  EXPECT_TRUE(cleanup_is_temp(run, "5.tmp"));
  EXPECT_EQ(dir.read("2.tmp"), "user");
  cleanup_remove_temps(run);
  EXPECT_FALSE(dir.exists("5.tmp"));
  EXPECT_EQ(dir.read("0.tmp"), "user");
}

// A temporary moved to a name that another process took meanwhile goes to the
// next free name instead, and the entry at the taken name stays as it was.
TEST(MoveTempToFreeName, TakesTheNextFreeNameAndReplacesNothing) {
  TempDir dir;
  ScopedChdir here(dir.path());
  CapturedRun captured;
  RunContext* run = captured.run();
  char body[kTempNameSize] = "0.tmp";
  ASSERT_TRUE(create_temp_file(run, body));
  dir.write("0.tmp", "body");
  char library[kTempNameSize] = "7.tmp";
  dir.write("7.tmp", "someone else's");
  dir.write("1.tmp", "someone else's too");
  ASSERT_TRUE(move_temp_to_free_name(run, body, library));
  EXPECT_STREQ(library, "2.tmp");
  EXPECT_EQ(dir.read("2.tmp"), "body");
  EXPECT_EQ(dir.read("7.tmp"), "someone else's");
  EXPECT_EQ(dir.read("1.tmp"), "someone else's too");
  EXPECT_FALSE(dir.exists("0.tmp"));
  // The registry follows the file: the end of the run removes it, and only it.
  EXPECT_FALSE(cleanup_is_temp(run, "0.tmp"));
  cleanup_remove_temps(run);
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"1.tmp", "7.tmp"}));
}

}  // namespace
