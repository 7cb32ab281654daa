// `tovra extract` and `tovra test` on every core: lines, files and exit status
// in archive order, the same as with one thread, damaged archives included;
// and memory bounded whatever a member decodes to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "support/fault_members.h"
#include "support/sfx_fixture.h"

namespace {

std::string text_of(int lines, int seed) {
  std::string t;
  for (int i = 0; i < lines; ++i) t += "line " + std::to_string((i * 7 + seed) % 23) + " of it\n";
  return t;
}

struct ArchiveCase {
  const char* name;
  ArchiveLayout layout;
  int status;  // of every command on it
};

std::vector<ArchiveCase> archives() {
  std::vector<MemberRecord> many;
  for (int i = 0; i < 40; ++i) {
    std::string name = "m" + std::to_string(i) + ".txt";
    many.push_back(i % 3 == 0 ? stored_member(name, text_of(i, i))
                              : sixpack_member(name, text_of(50 * i, i)));
  }
  std::vector<MemberRecord> damaged = many;
  damaged[5].stored_checksum = 1;
  damaged[17].content_checksum = 2;
  damaged[20].stored.resize(damaged[20].stored.size() / 2);
  damaged[33].name = "m3.txt";  // one name twice
  MemberRecord unchecked = stored_member("free.txt", "no checks");
  unchecked.check_stored = 0;
  damaged.push_back(unchecked);
  std::vector<ArchiveCase> cases = {{"many", plain_archive(many), 0},
                                    {"damaged", plain_archive(damaged), 1}};
  ArchiveLayout bad_body = plain_archive(damaged);
  bad_body.body_checksum = 3;
  cases.push_back({"bad body", bad_body, 1});
  ArchiveLayout cut = plain_archive(many);
  cut.body.resize(cut.body.size() - 3000);
  cut.body_checksum.reset();
  cases.push_back({"cut library", cut, 1});
  return cases;
}

using CliParallel = SfxTest;

// Every file below `dir` with its content, and then nothing left there.
std::string take_tree(const std::string& dir) {
  std::map<std::string, std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    found[e.path().string().substr(dir.size())] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (const auto& e : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(e);
  std::string all;
  for (const auto& [name, content] : found) all += name + "=" + content + ";";
  return all;
}

TEST_F(CliParallel, EveryCoreGivesWhatOneThreadGives) {
  for (const ArchiveCase& c : archives()) {
    SCOPED_TRACE(c.name);
    std::string sfx = make_sfx(c.layout);
    std::vector<std::vector<std::string>> commands = {
        {"test", sfx}, {"extract", sfx, "-d", "out"}, {"extract", "-o", sfx, "-x", "m1*"}};
    for (const std::vector<std::string>& command : commands) {
      SCOPED_TRACE(command[0]);
      ProgramResult results[2];
      std::string trees[2];
      for (int run = 0; run < 2; ++run) {
        std::vector<std::string> args = {command[0], "-j", run == 0 ? "1" : "8"};
        args.insert(args.end(), command.begin() + 1, command.end());
        work_.write("m7.txt", "existing");  // a kept file, or one overwritten
        results[run] = run_program(cli_program(), args, work_.path());
        trees[run] = take_tree(work_.path());
      }
      EXPECT_EQ(results[0].status, c.status) << results[0].err;
      EXPECT_NE(results[0].out, "");
      EXPECT_EQ(results[0].out, results[1].out);
      EXPECT_EQ(results[0].err, results[1].err);
      EXPECT_EQ(results[0].status, results[1].status);
      EXPECT_EQ(trees[0], trees[1]);
    }
  }
}

// A member that decodes to more than 1 GiB goes to standard output in a few
// MiB of memory.
TEST_F(CliParallel, ExtractMemoryStaysBounded) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
  ProgramOptions options;
  options.address_space_limit = 256LL << 20;
  options.discard_output = true;
  options.deadline_seconds = 60;
  ProgramResult r =
      run_program(cli_program(),
                  {"extract", "-c", "-j", "1",
                   make_sfx(plain_archive({large_window_member("big.bin", (1u << 30) + 77)}))},
                  work_.path(), options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(r.timed_out);
}

}  // namespace
