// The member output's lifecycle in the run's registry: an entry of the user's
// at its name moved aside while it is written, and what each outcome leaves.
#include "sfx/cleanup.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "sfx/members.h"
#include "support/captured_run.h"
#include "support/dir_state.h"
#include "support/temp_dir.h"

namespace {

TEST(FileExists, AnyEntryButADirectory) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> make;  // makes the entry "x"
    int16_t exists;
  };
  const Case cases[] = {
      {"nothing", [](const TempDir&) {}, 0},
      {"regular file", [](const TempDir& d) { d.write("x", "x"); }, 1},
      {"directory", [](const TempDir& d) { ASSERT_EQ(mkdir(d.path("x").c_str(), 0755), 0); }, 0},
      {"link to a file",
       [](const TempDir& d) {
         d.write("f", "f");
         ASSERT_EQ(symlink("f", d.path("x").c_str()), 0);
       },
       1},
      {"link to a directory",
       [](const TempDir& d) {
         ASSERT_EQ(mkdir(d.path("d").c_str(), 0755), 0);
         ASSERT_EQ(symlink("d", d.path("x").c_str()), 0);
       },
       1},
      {"dangling link", [](const TempDir& d) { ASSERT_EQ(symlink("no", d.path("x").c_str()), 0); },
       1},
      {"FIFO", [](const TempDir& d) { ASSERT_EQ(mkfifo(d.path("x").c_str(), 0644), 0); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.make(dir);
    EXPECT_EQ(file_exists(dir.path("x").c_str()), c.exists);
  }
}

// The one entry whose name begins with a dot, or "" when there is none.
std::string hidden_entry(const DirState& state) {
  std::string found;
  for (const auto& entry : state)
    if (entry.first[0] == '.') found = entry.first;
  return found;
}

TEST(MemberOutput, EntryMovedAsideWhileWrittenThenDeletedOrPutBack) {
  for (bool succeeded : {true, false}) {
    SCOPED_TRACE(succeeded ? "member succeeds" : "member fails");
    TempDir dir;
    ScopedChdir here(dir.path());
    dir.write("a.txt", "old");
    ASSERT_EQ(link("a.txt", "old.hl"), 0);
    DirState before = dir_state(dir.path());
    CapturedRun captured;
    RunContext* run = captured.run();
    cleanup_watch_output(run, "a.txt");
    int out = open_destination(run, "a.txt");
    ASSERT_GE(out, 0);
    ASSERT_EQ(write(out, "new", 3), 3);
    close(out);
    EXPECT_TRUE(cleanup_output_written(run));

    // While written: a new file at the name, the old one under a hidden name.
    DirState during = dir_state(dir.path());
    std::string aside = hidden_entry(during);
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(during[aside], before["a.txt"]);
    EXPECT_NE(during["a.txt"].inode, before["a.txt"].inode);
    EXPECT_EQ(during.size(), 3u);
    // No temporary name was taken for it.
    EXPECT_EQ(run->names.counter, 0);

    cleanup_finish_output(run, succeeded);
    DirState want = before;
    if (succeeded) want["a.txt"] = file_entry("new");
    EXPECT_EQ(comparable(dir_state(dir.path()), want), want);
    EXPECT_FALSE(cleanup_output_written(run));
  }
}

TEST(MemberOutput, OnlyTheWatchedOutputMoves) {
  TempDir dir;
  ScopedChdir here(dir.path());
  dir.write("5.tmp", "run's own");
  CapturedRun captured;
  RunContext* run = captured.run();
  cleanup_watch_output(run, "a.txt");
  // A temporary of the run is emptied in place.
  ino_t inode = dir_state(dir.path())["5.tmp"].inode;
  int out = open_destination(run, "5.tmp");
  ASSERT_GE(out, 0);
  close(out);
  EXPECT_EQ(dir_state(dir.path()), (DirState{{"5.tmp", file_entry("", inode)}}));
  EXPECT_FALSE(cleanup_output_written(run));
  cleanup_finish_output(run, false);
  EXPECT_EQ(dir_state(dir.path()), (DirState{{"5.tmp", file_entry("", inode)}}));
}

// Where the output's name is free, the file is made before the member's line
// and handed to the member's writer; where an entry stands there, nothing is
// made (not through a link either) and the usual way follows.
TEST(MemberOutput, CreatedAheadOnlyWhereTheNameIsFree) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> make;  // makes the entry "a.txt"
    bool created;
  };
  const Case cases[] = {
      {"nothing", [](const TempDir&) {}, true},
      {"regular file", [](const TempDir& d) { d.write("a.txt", "old"); }, false},
      {"dangling link",
       [](const TempDir& d) { ASSERT_EQ(symlink("target", d.path("a.txt").c_str()), 0); }, false},
      {"directory", [](const TempDir& d) { ASSERT_EQ(mkdir(d.path("a.txt").c_str(), 0755), 0); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ScopedChdir here(dir.path());
    c.make(dir);
    DirState before = dir_state(dir.path());
    CapturedRun captured;
    RunContext* run = captured.run();
    cleanup_watch_output(run, "a.txt");
    EXPECT_EQ(cleanup_create_output(run), c.created);
    EXPECT_EQ(cleanup_output_written(run), c.created);
    if (!c.created) {
      EXPECT_EQ(dir_state(dir.path()), before);
      cleanup_finish_output(run, false);
      EXPECT_EQ(dir_state(dir.path()), before);
      continue;
    }
    ino_t made = dir_state(dir.path())["a.txt"].inode;
    // The writer gets the file made ahead, not a new one.
    int out = open_destination(run, "a.txt");
    ASSERT_GE(out, 0);
    struct stat info;
    ASSERT_EQ(fstat(out, &info), 0);
    EXPECT_EQ(info.st_ino, made);
    ASSERT_EQ(write(out, "new", 3), 3);
    close(out);
    cleanup_finish_output(run, true);
    EXPECT_EQ(dir_state(dir.path()), (DirState{{"a.txt", file_entry("new", made)}}));
  }
}

// Made ahead and then not wanted: a failed member, or a decoder that never
// opened its destination, leaves nothing at the name.
TEST(MemberOutput, CreatedAheadAndUnusedLeavesNothing) {
  for (bool dropped : {true, false}) {
    SCOPED_TRACE(dropped ? "dropped unopened" : "member failed");
    TempDir dir;
    ScopedChdir here(dir.path());
    CapturedRun captured;
    RunContext* run = captured.run();
    cleanup_watch_output(run, "a.txt");
    ASSERT_TRUE(cleanup_create_output(run));
    ASSERT_TRUE(dir.exists("a.txt"));
    if (dropped) {
      cleanup_drop_unopened_output(run);
      EXPECT_FALSE(dir.exists("a.txt"));
      EXPECT_FALSE(cleanup_output_written(run));
    }
    cleanup_finish_output(run, false);
    EXPECT_TRUE(dir.entries().empty());
  }
}

}  // namespace
