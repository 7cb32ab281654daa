#include "sfx/path_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/temp_dir.h"

namespace {

struct SearchCase {
  const char* name;
  const char* program;      // the name searched for
  const char* search_path;  // directories of the fixture, colon-separated
  const char* found;        // fixture path of the result; "" for none
};
void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

// A directory holding "prog" as a file nobody may execute (plain/), as a
// directory (dir/), as a program (bin/, and in the directory itself).
class FindInSearchPath : public ::testing::TestWithParam<SearchCase> {
 protected:
  void SetUp() override {
    for (const char* d : {"plain", "dir", "dir/prog", "bin"}) mkdir(root_.path(d).c_str(), 0755);
    for (const char* f : {"plain/prog", "bin/prog", "prog"}) root_.write(f, "#!/bin/sh\n");
    chmod(root_.path("plain/prog").c_str(), 0644);
    chmod(root_.path("bin/prog").c_str(), 0755);
    chmod(root_.path("prog").c_str(), 0755);
  }
  // Each non-empty directory of `list` under the fixture; empty ones stay.
  std::string in_fixture(const std::string& list) const {
    std::string out;
    size_t from = 0;
    for (;;) {
      size_t colon = list.find(':', from);
      std::string d = list.substr(from, colon == std::string::npos ? colon : colon - from);
      out += d.empty() ? "" : root_.path(d);
      if (colon == std::string::npos) return out;
      out += ':';
      from = colon + 1;
    }
  }
  TempDir root_;
};

// What a shell would start for the name: the first regular file it may
// execute, an empty entry standing for the current directory.
TEST_P(FindInSearchPath, AsAShell) {
  const SearchCase& c = GetParam();
  ScopedChdir here(root_.path());
  char out[256];
  bool found = find_in_search_path(c.program, in_fixture(c.search_path).c_str(), out, sizeof out);
  std::string want = c.found;
  if (want.empty()) {
    EXPECT_FALSE(found);
    EXPECT_STREQ(out, "");
  } else {
    EXPECT_TRUE(found);
    // The current directory's program is found under its name alone.
    EXPECT_EQ(out, want == "prog" ? want : root_.path(want));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FindInSearchPath,
    ::testing::Values(SearchCase{"SkipsWhatCannotStart", "prog", "plain:dir:bin", "bin/prog"},
                      SearchCase{"SkipsMissingDirectories", "prog", "none:bin", "bin/prog"},
                      SearchCase{"EmptyEntryIsHere", "prog", "plain::bin", "prog"},
                      SearchCase{"LeadingColon", "prog", ":bin", "prog"},
                      SearchCase{"TrailingColon", "prog", "plain:", "prog"},
                      SearchCase{"NotFound", "prog", "plain:dir:none", ""},
                      SearchCase{"NameWithSlash", "bin/prog", "bin:", ""},
                      SearchCase{"EmptyName", "", "bin:", ""}),
    [](const ::testing::TestParamInfo<SearchCase>& row) { return std::string(row.param.name); });

// A directory whose path does not fit the room is passed over, not cut.
TEST_F(FindInSearchPath, PassesOverAPathThatDoesNotFit) {
  ScopedChdir here(root_.path());
  std::string list = root_.path("bin") + ":";
  char out[8];
  ASSERT_GT(root_.path("bin/prog").size(), sizeof out);
  EXPECT_TRUE(find_in_search_path("prog", list.c_str(), out, sizeof out));
  EXPECT_STREQ(out, "prog");
}

}  // namespace
