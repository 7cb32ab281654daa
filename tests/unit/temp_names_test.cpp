#include "driver/temp_names.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/cleanup.h"
#include "support/temp_dir.h"

namespace {

TEST(MakeTempName, CountsAndWrapsAtAMillion) {
  set_temp_counter(0);
  EXPECT_STREQ(make_temp_name(), "0.tmp");
  EXPECT_STREQ(make_temp_name(), "1.tmp");
  set_temp_counter(999998);
  EXPECT_STREQ(make_temp_name(), "999998.tmp");
  EXPECT_STREQ(make_temp_name(), "999999.tmp");
  EXPECT_STREQ(make_temp_name(), "0.tmp");
  // One shared buffer: the next call overwrites the last name.
  char* first = make_temp_name();
  char* second = make_temp_name();
  EXPECT_EQ(first, second);
  EXPECT_STREQ(second, "2.tmp");
  set_temp_counter(0);
}

TEST(TakeTempName, SkipsTakenNamesAndTheReservedOutput) {
  TempDir dir;
  ScopedChdir here(dir.path());
  dir.write("0.tmp", "user");
  dir.write("2.tmp", "user");
  set_temp_counter(0);
  set_reserved_output_name("1.tmp");
  char name[kTempNameSize];
  ASSERT_TRUE(take_temp_name(name));
  EXPECT_STREQ(name, "3.tmp");
  set_reserved_output_name("");

  // Exclusive creation: a name taken since it was handed out is skipped too.
  set_temp_counter(5);
  char created[kTempNameSize] = "2.tmp";
  ASSERT_TRUE(create_temp_file(created));
  EXPECT_STREQ(created, "5.tmp");
  EXPECT_TRUE(cleanup_is_temp("5.tmp"));
  EXPECT_EQ(dir.read("2.tmp"), "user");
  cleanup_remove_temps();
  EXPECT_FALSE(dir.exists("5.tmp"));
  EXPECT_EQ(dir.read("0.tmp"), "user");
  set_temp_counter(0);
}

}  // namespace
