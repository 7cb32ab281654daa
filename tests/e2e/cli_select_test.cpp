// Which members `list`, `test` and `extract` take, and what they say of the
// rest: every include pattern that matched nothing named and the run failed,
// excludes, the target directory made only for what is written, and a
// listing that never shows damage as health.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/sfx_fixture.h"

namespace {

// Runs list, test and extract on small archives and compares exit status, printed text and the
// directory left behind. The archives lie in programs_ while each command starts in work_, so
// files() shows only what a run wrote or a test put there. One table of patterns drives all three
// commands from the same expected lines, which ties what extract writes to what test reports.
// Other tests hand over archives with a false checksum, stray bytes or a cut tail.
class CliSelect : public SfxTest {
 protected:
  ProgramResult cli(const std::vector<std::string>& args) {
    return run_program(cli_program(), args, work_.path());
  }
  // Three members: two texts and a stored one.
  std::string three() {
    // Later checks lean on this order: data.bin is the last data in the file and the third entry
    // of the JSON listing, so a cut at the end of the file shortens it alone.
    return make_sfx(plain_archive({sixpack_member("readme.txt", std::string(300, 'r')),
                                   stored_member("notes.txt", "notes"),
                                   stored_member("data.bin", "0123456789")}));
  }
};

struct PatternCase {
  const char* name;
  std::vector<std::string> args;  // after the command and the file
  std::string tested;             // `test`'s lines of the members taken
  // In command-line order, as the expected error lines are joined in this order; empty means
  // status 0.
  std::vector<std::string> unmatched;
};

void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter; TestWithParam would bring a second ::testing::Test
// base beside the one from SfxTest.
class CliPatterns : public CliSelect, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(CliPatterns, UnmatchedAreNamedAndFail) {
  const PatternCase& c = GetParam();
  std::string sfx = three();
  std::string errors;
  for (const std::string& p : c.unmatched)
    errors += "tovra COMMAND: " + sfx + ": " + p + ": no member matches\n";
  auto expected_err = [&](const std::string& command) {
    std::string e = errors;
    // Runs once for each unmatched pattern: AllUnmatched gives two lines, both beginning "tovra
    // list: " for list. It ends because no command name contains the placeholder, whose length is
    // 7.
    for (size_t at; (at = e.find("COMMAND")) != std::string::npos;) e.replace(at, 7, command);
    return e;
  };
  // Only include patterns count: an exclude that drops nothing leaves the status 0.
  int status = c.unmatched.empty() ? 0 : 1;

  std::vector<std::string> args = {"test", sfx};
  args.insert(args.end(), c.args.begin(), c.args.end());
  ProgramResult t = cli(args);
  EXPECT_EQ(t.status, status);
  EXPECT_EQ(t.err, expected_err("test"));
  // Cuts off the summary, the last line: the search starts before the final newline and finds the
  // one ending the line above. With the summary alone rfind gives npos, which plus 1 wraps to 0,
  // so nothing is left, as AllUnmatched expects.
  EXPECT_EQ(t.out.substr(0, t.out.rfind('\n', t.out.size() - 2) + 1), c.tested);

  args[0] = "list";
  ProgramResult l = cli(args);
  EXPECT_EQ(l.status, status);
  EXPECT_EQ(l.err, expected_err("list"));

  args[0] = "extract";
  // Being an option, it also ends a list of patterns after -x. The lines about unmatched patterns
  // are expected in spite of it.
  args.push_back("-q");
  ProgramResult x = cli(args);
  EXPECT_EQ(x.status, status);
  EXPECT_EQ(x.err, expected_err("extract"));
  std::set<std::string> extracted = files();
  // What `test` took is what `extract` wrote.
  std::set<std::string> tested;
  std::istringstream lines(c.tested);
  // The name starts at index 7, after "ok" and five blanks.
  for (std::string line; std::getline(lines, line);) tested.insert(line.substr(7));
  EXPECT_EQ(extracted, tested);
}

// The names become part of the test names, so they must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, CliPatterns,
    ::testing::Values(
        PatternCase{"All", {}, "ok     readme.txt\nok     notes.txt\nok     data.bin\n", {}},
        PatternCase{"CaseInsensitive", {"*.TXT"}, "ok     readme.txt\nok     notes.txt\n", {}},
        PatternCase{"OneUnmatched", {"read*", "*.zip"}, "ok     readme.txt\n", {"*.zip"}},
        PatternCase{"AllUnmatched", {"*.zip", "x?"}, "", {"*.zip", "x?"}},
        PatternCase{
            "ExcludeKeepsTheRest", {"-x", "*.bin"}, "ok     readme.txt\nok     notes.txt\n", {}},
        PatternCase{
            "ExcludeThatExcludesNothing", {"*.bin", "-x", "*.zip"}, "ok     data.bin\n", {}},
        // A pattern matched a member that an exclude then dropped: it was no mistake.
        PatternCase{"MatchedThenExcluded",
                    {"*.txt", "*.bin", "-x", "*.bin"},
                    "ok     readme.txt\nok     notes.txt\n",
                    {}}),
    [](const ::testing::TestParamInfo<PatternCase>& p) { return p.param.name; });

TEST_F(CliSelect, TestSummaryCountsEveryFailureItPrinted) {
  std::string sfx = three();
  ProgramResult t = cli({"test", sfx, "read*", "*.zip"});
  EXPECT_EQ(t.out, "ok     readme.txt\n1 member tested, 0 failed; 1 pattern matched no member\n");
  ArchiveLayout damaged = plain_archive({stored_member("a.txt", "A")});
  // This and the stray bytes make two failures although the one member is good: the summary counts
  // the body and the member list as well.
  damaged.body_checksum = 1;
  damaged.body.resize(damaged.body.size() + 10, 0);  // a record cut short after the member
  t = cli({"test", make_sfx(damaged)});
  EXPECT_EQ(t.status, 1);
  EXPECT_EQ(t.out,
            "FAILED (body): the body checksum does not match\nok     a.txt\n"
            "FAILED (member list): the member list ends inside the member record at offset 125\n"
            "1 member tested, 2 failed\n");
}

TEST_F(CliSelect, TheTargetDirectoryIsMadeOnlyForWhatIsWrittenIntoIt) {
  std::string sfx = three();
  ProgramResult x = cli({"extract", sfx, "*.zip", "-d", "new/dir"});
  EXPECT_EQ(x.status, 1);
  // files() lists directories too, so this fails even if only the outer "new" was left.
  EXPECT_TRUE(files().empty()) << "a directory was made for nothing";

  MemberRecord bad = stored_member("bad.txt", "bad");
  bad.stored_checksum = 1;
  // A name of its own keeps the good archive, which the last step extracts, from being
  // overwritten.
  std::string bad_sfx = make_sfx(build_archive(plain_archive({bad})), "bad.sfx");
  x = cli({"extract", bad_sfx, "-d", "new/dir"});
  EXPECT_EQ(x.status, 1);
  EXPECT_TRUE(files().empty()) << "the directory of a member that failed stayed";

  work_.write("kept", "");  // a directory that was there stays, empty or not
  ASSERT_EQ(mkdir(work_.path("old").c_str(), 0777), 0);
  x = cli({"extract", bad_sfx, "-d", "old"});
  EXPECT_EQ(files(), (std::set<std::string>{"kept", "old"}));

  x = cli({"extract", sfx, "notes.txt", "-d", "new/dir"});
  EXPECT_EQ(x.status, 0) << x.err;
  EXPECT_EQ(work_.read("new/dir/notes.txt"), "notes");
}

TEST_F(CliSelect, ListMarksMembersWhoseDataTheFileDoesNotHold) {
  std::string sfx = three();
  std::string whole = programs_.read("test.sfx");
  // Cut inside the last member's data: "0123456789" loses its last 4 bytes.
  programs_.write("cut.sfx", whole.substr(0, whole.size() - 4));
  std::string cut = programs_.path("cut.sfx");
  ProgramResult l = cli({"list", cut});
  EXPECT_EQ(l.status, 1);
  EXPECT_NE(l.out.find("data.bin  (cut short: 6 of 10 bytes)\n"), std::string::npos) << l.out;
  EXPECT_EQ(l.out.find("notes.txt  (cut"), std::string::npos) << l.out;
  EXPECT_EQ(l.err,
            "tovra list: " + cut + ": 1 member is cut short: the file ends inside its data\n");
  ProgramResult j = cli({"list", "--json", cut});
  EXPECT_EQ(j.status, 1);
  // doc is not const, so an absent key reads as null and fails its comparison below.
  nlohmann::json doc = nlohmann::json::parse(j.out);
  EXPECT_EQ(doc["cut_short_count"], 1);
  EXPECT_EQ(doc["members"][2]["cut_short"], true);
  EXPECT_EQ(doc["members"][2]["data_available"], 6);
  EXPECT_EQ(doc["members"][1]["cut_short"], false);
  EXPECT_EQ(cli({"list", sfx}).status, 0);
}

TEST_F(CliSelect, ListColumnsAreOneWordEachAndNamedOnce) {
  std::string sfx =
      make_sfx(plain_archive({encoded_member("a.txt", 1, encoded(1, "aaaaaaaaaa"), "aaaaaaaaaa"),
                              stored_member("b.txt", "bb")}));
  ProgramResult v = cli({"list", "-v", sfx});
  ASSERT_EQ(v.status, 0) << v.err;
  EXPECT_NE(v.out.find("Method           Tag            Stored        Size  Stored CRC  "
                       "Content CRC  Checks  Name\n"),
            std::string::npos)
      << v.out;
  // Every row splits into the same eight words, the name last: no tag with a blank.
  std::istringstream lines(v.out);
  std::string line;
  std::getline(lines, line);  // the archive line
  // Read past, not split: two of its titles, Stored CRC and Content CRC, are two words each, so it
  // would give ten.
  std::getline(lines, line);  // the head
  for (int row = 0; row < 2 && std::getline(lines, line); ++row) {
    std::istringstream words(line);
    std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
    // Stops the test on a wrong count, since the lines below index into w.
    ASSERT_EQ(w.size(), 8u) << line;
    EXPECT_EQ(w[0], row == 0 ? "rle1" : "stored");
    EXPECT_EQ(w[1], row == 0 ? "-MOXRLE-" : "-");
    EXPECT_EQ(w[3], row == 0 ? "-" : "2") << "a stored member's size is known";
  }
  // With --test the size that -v showed as a dash is known: the ten letters of a.txt.
  ProgramResult t = cli({"list", "--test", sfx});
  EXPECT_NE(t.out.find("rle1                     "), std::string::npos);
  EXPECT_NE(t.out.find("          10  a.txt\n"), std::string::npos) << "decoded size" << t.out;
  // Each pair asks for two output formats at once, which is a usage error. The first pair spells
  // out its type because the list takes its element type from it.
  for (std::vector<std::string> two : {std::vector<std::string>{"--json", "-1"},
                                       {"-1", "-0"},
                                       {"-v", "--json"},
                                       {"-0", "--json"}}) {
    ProgramResult u = cli({"list", two[0], two[1], sfx});
    EXPECT_EQ(u.status, 3) << two[0] << " " << two[1];
    EXPECT_EQ(u.out, "");
  }
}

}  // namespace
