// Several runs of tovra-sfx in one directory at once, each of its own
// self-extracting file: their temporary names come from counters that all
// start at 0, so they meet on every name. Each run must end as it ends alone,
// and no run may remove a file of another run or of the user.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/dir_state.h"
#include "support/sfx_fixture.h"
#include "support/syscall_filter.h"

namespace {

constexpr int kRounds = 200;

// What a member extracts to: its content, or its stored bytes when stored.
std::string content_of(const MemberRecord& m) {
  const Bytes& bytes = m.method == kMethodValueStored ? m.stored : m.content;
  return std::string(bytes.begin(), bytes.end());
}

struct SharedDirectoryCase {
  const char* name;
  int runs;
  // The rename that refuses to replace fails as on a kernel or file system
  // without it (NFS), so that the runs take the way round it.
  bool without_no_replace_rename;
};
void PrintTo(const SharedDirectoryCase& c, std::ostream* out) { *out << c.name; }

class SfxSharedDirectory : public SfxTest,
                           public ::testing::WithParamInterface<SharedDirectoryCase> {
 protected:
  void SetUp() override {
    if (GetParam().without_no_replace_rename) {
      if (!system_call_filters_work()) GTEST_SKIP() << "no system call filter on this machine";
      options_.prepare = [] {
        const long calls[] = {SYS_renameat2};
        if (!refuse_system_calls(calls, 1, ENOSYS)) _exit(127);
      };
    }
  }
  // Run `i`'s members: one stored, one compressed (so that each run also
  // takes a member temp), named and filled for that run alone.
  std::vector<MemberRecord> members_of(int i) {
    std::string tag = std::to_string(i);
    return {stored_member("s" + tag + ".txt", "stored bytes of run " + tag + "\n"),
            sixpack_member("c" + tag + ".txt", "compressed text of run " + tag + "\n")};
  }

  ChildOptions options_;
};

TEST_P(SfxSharedDirectory, RunsKeepToTheirOwnFiles) {
  const int runs = GetParam().runs;
  std::vector<std::string> programs;
  std::vector<std::string> lines;  // each run's console, as when it meets no other process
  // The user's files: one under a name that every run's counter reaches.
  const DirState users = {{"notes.txt", file_entry("mine\n")},
                          {"3.tmp", file_entry("also mine\n")}};
  DirState after = users;
  for (int i = 0; i < runs; ++i) {
    std::vector<MemberRecord> members = members_of(i);
    programs.push_back(
        make_sfx(build_archive(plain_archive(members)), "run" + std::to_string(i) + ".sfx"));
    lines.push_back(kBanner + kExtractYes);
    for (const MemberRecord& m : members) {
      lines.back() += both_lines(m.name);
      after[m.name] = file_entry(content_of(m));
    }
  }
  for (const auto& entry : users) work_.write(entry.first, entry.second.data);

  const std::string question = kExtractYes.substr(0, kExtractYes.find("Yes\n"));
  for (int round = 0; round < kRounds && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (const std::string& program : programs) {
      children.push_back(std::make_unique<ChildProcess>(program, work_.path(), options_));
      ASSERT_TRUE(children.back()->read_until(question));
    }
    // All of them asked: answered as close together as the test can.
    for (auto& child : children) child->type("y");
    for (int i = 0; i < runs; ++i) {
      ProgramResult r = children[i]->finish(30);
      EXPECT_EQ(r.status, 0) << "run " << i;
      EXPECT_EQ(r.out, lines[i]) << "run " << i;
      EXPECT_EQ(r.err, "") << "run " << i;
    }
    EXPECT_EQ(comparable(dir_state(work_.path()), after), after);
    for (const auto& entry : after)
      if (users.count(entry.first) == 0) std::remove(work_.path(entry.first).c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, SfxSharedDirectory,
                         ::testing::Values(SharedDirectoryCase{"Two", 2, false},
                                           SharedDirectoryCase{"Four", 4, false},
                                           SharedDirectoryCase{"TwoByLinks", 2, true},
                                           SharedDirectoryCase{"FourByLinks", 4, true}),
                         [](const ::testing::TestParamInfo<SharedDirectoryCase>& row) {
                           return std::string(row.param.name);
                         });

}  // namespace
