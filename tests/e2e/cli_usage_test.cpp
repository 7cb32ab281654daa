// Usage errors as people read them: one line naming the command, in plain
// words, then where the help is, status 3; plain `tovra`, `tovra help` and
// --help; and -x as unzip users type it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/sfx_fixture.h"

namespace {

// Gives the program wrong or unusual arguments and compares exit status and both output streams
// with what a person should see. A table row holds the command as the message names it and the
// problem in words; one test joins them into the two expected lines, and rows with an unknown
// command share this text. The remaining tests cover the help texts, the reach of -x and an option
// with an empty value. Each test works in a temporary directory of its own.
const std::string kCommands = "(commands: pack, list, test, extract, info, decode, encode or help)";

// The test adds the hint about --help and the newlines, so a row holds neither.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  std::string command;  // as the lines name it: "tovra pack", or "tovra"
  std::string problem;
};

// Without this GoogleTest would print the parameter of a failed row as raw bytes.
void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

class CliUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsage, OneLineInPlainWordsThenTheHelp) {
  const UsageCase& c = GetParam();
  // Stays empty: the files named in the rows do not exist, so the expected message also shows that
  // the arguments are checked before any file is looked for.
  TempDir dir;
  ProgramResult r = run_program(cli_program(), c.args, dir.path());
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "");
  // For NoFile: "tovra extract: FILE is missing", then "Try 'tovra extract --help'."
  EXPECT_EQ(r.err, c.command + ": " + c.problem + "\nTry '" + c.command + " --help'.\n");
  // A refused pack must not leave its out.sfx behind.
  EXPECT_EQ(dir.entries(), std::set<std::string>{});
}

// 0 and 1025 lie just outside the range 1 to 1024, and --jobs is reported under its short name.
// 'lst' and 'lsit' are near enough to 'list' for a suggestion, while 'zip' gets only the list of
// commands. In FileAfterExclude a.sfx is taken as a pattern and -q ends the patterns, so no FILE
// is left.
INSTANTIATE_TEST_SUITE_P(
    Errors, CliUsage,
    ::testing::Values(
        UsageCase{"MistypedCommand",
                  {"lst", "a.sfx"},
                  "tovra",
                  "no command 'lst'; did you mean 'list'? " + kCommands},
        UsageCase{"UnknownCommand", {"zip", "a.sfx"}, "tovra", "no command 'zip' " + kCommands},
        UsageCase{"UnknownTopOption", {"--frobnicate"}, "tovra", "unknown option '--frobnicate'"},
        UsageCase{"NoThreads",
                  {"pack", "-j", "0", "out.sfx", "a.txt"},
                  "tovra pack",
                  "-j takes a whole number from 1 to 1024"},
        UsageCase{"TooManyThreads",
                  {"test", "--jobs", "1025", "a.sfx"},
                  "tovra test",
                  "-j takes a whole number from 1 to 1024"},
        UsageCase{"NotANumber",
                  {"extract", "-j", "many", "a.sfx"},
                  "tovra extract",
                  "-j takes a whole number from 1 to 1024"},
        UsageCase{"SolidStored",
                  {"pack", "--solid", "stored", "out.sfx", "a.txt"},
                  "tovra pack",
                  "--solid takes sixpack, rle1 or rle2"},
        UsageCase{"UnknownMethod",
                  {"pack", "--method", "zip", "out.sfx", "a.txt"},
                  "tovra pack",
                  "--method takes stored, sixpack, rle1, rle2 or auto"},
        UsageCase{"UnknownNames",
                  {"extract", "--names", "latin1", "a.sfx"},
                  "tovra extract",
                  "--names takes utf8, cp437 or raw"},
        UsageCase{"UnknownOption",
                  {"list", "a.sfx", "--frobnicate"},
                  "tovra list",
                  "unknown option '--frobnicate'"},
        UsageCase{"ExtraArgument",
                  {"info", "a.sfx", "b.sfx"},
                  "tovra info",
                  "unexpected argument 'b.sfx'"},
        UsageCase{"NoFile", {"extract"}, "tovra extract", "FILE is missing"},
        UsageCase{"FileAfterExclude",
                  {"extract", "-x", "*.txt", "a.sfx", "-q"},
                  "tovra extract",
                  "FILE is missing (every argument after -x up to the next option is a pattern "
                  "to exclude: give FILE before -x)"},
        UsageCase{"NoValue",
                  {"pack", "out.sfx", "a.txt", "--names"},
                  "tovra pack",
                  "--names needs a value"},
        UsageCase{"BothOverwrites",
                  {"extract", "-o", "-n", "a.sfx"},
                  "tovra extract",
                  "--overwrite and --no-overwrite cannot be given together"},
        UsageCase{"HelpOfNoCommand",
                  {"help", "lsit"},
                  "tovra help",
                  "no command 'lsit'; did you mean 'list'? " + kCommands}),
    [](const ::testing::TestParamInfo<UsageCase>& row) { return std::string(row.param.name); });

// Plain `tovra` shows the short usage and fails; `tovra help` shows it and
// succeeds; --help ends with the way to the manual, and every usage line
// names tovra, not the path it was run by.
TEST(CliUsageText, ShortUsageHelpAndManual) {
  TempDir dir;
  ProgramResult plain = run_program(cli_program(), {}, dir.path());
  EXPECT_EQ(plain.status, 3);
  EXPECT_EQ(plain.out, "");
  // rfind from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(plain.err.rfind("Usage: tovra COMMAND [OPTIONS] [ARGUMENTS]\n", 0), 0u) << plain.err;
  for (const char* command : {"pack", "list", "test", "extract", "info", "decode", "encode"}) {
    // The newline and the blanks tie the match to a command's own line, not to a mention
    // elsewhere.
    EXPECT_NE(plain.err.find("\n  " + std::string(command) + " "), std::string::npos) << command;
  }
  ProgramResult help = run_program(cli_program(), {"help"}, dir.path());
  EXPECT_EQ(help.status, 0);
  // Help that was asked for goes to standard output, the same text after a missing command to the
  // error stream.
  EXPECT_EQ(help.out, plain.err);
  EXPECT_EQ(help.err, "");
  const std::string manual = "See 'man tovra' for the whole manual.\n";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                               {"pack", "--help"},
                                               {"extract", "-h"},
                                               {"help", "list"}}) {
    SCOPED_TRACE(args[0]);
    ProgramResult r = run_program(cli_program(), args, dir.path());
    EXPECT_EQ(r.status, 0);
    // Guards the subtraction below: on shorter output it would wrap to a huge position and substr
    // would throw.
    ASSERT_GE(r.out.size(), manual.size());
    EXPECT_EQ(r.out.substr(r.out.size() - manual.size()), manual);
    EXPECT_NE(r.out.find("Usage: tovra"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(cli_program()), std::string::npos) << "the path it was run by";
  }
}

// -x takes every argument after it up to the next option, as unzip does: no
// pattern after -x becomes an include; include patterns come before it, or
// after "--".
TEST(CliExclude, EveryArgumentAfterTheOptionIsExcluded) {
  TempDir dir;
  for (const char* name : {"CHANGES.txt", "RBASH.txt", "notes.txt", "other.dat"})
    dir.write(name, name);
  // Each case below lists this archive, so a failed pack ends the test. The listings are expected
  // in the order of the names here.
  ASSERT_EQ(
      run_program(cli_program(),
                  {"pack", "a.sfx", "CHANGES.txt", "RBASH.txt", "notes.txt", "other.dat", "-q"},
                  dir.path())
          .status,
      0);
  struct Case {
    std::vector<std::string> args;
    std::string listed;
  };
  // The second row takes three .txt names and drops two, leaving notes.txt. In the third, "--"
  // ends the excludes, so RBASH.* is an include and RBASH.txt alone is listed. In the fourth, the
  // second -x adds to the first instead of replacing it.
  const Case cases[] = {
      {{"a.sfx", "-x", "CHANGE*", "RBASH.*"}, "notes.txt\nother.dat\n"},
      {{"a.sfx", "*.txt", "-x", "CHANGE*", "RBASH.*"}, "notes.txt\n"},
      {{"a.sfx", "-x", "CHANGE*", "--", "RBASH.*"}, "RBASH.txt\n"},
      {{"a.sfx", "-x", "CHANGE*", "-x", "notes.*"}, "RBASH.txt\nother.dat\n"},
  };
  for (const Case& c : cases) {
    // Index 2 needs at least three arguments in every row.
    SCOPED_TRACE(c.args[2] + " " + c.args.back());
    std::vector<std::string> args = {"list", "-1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramResult r = run_program(cli_program(), args, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.listed);
  }
}

// "--name=" gives the option an empty value; it never takes the next word.
TEST(CliUsageText, AnEmptyValueAfterTheEqualsSign) {
  TempDir dir;
  dir.write("a.txt", "a");
  // Had the option taken the next word, a.sfx would be the comment and a.txt the archive to write,
  // and the listing of a.sfx below would fail.
  ProgramResult r =
      run_program(cli_program(), {"pack", "-q", "--comment=", "a.sfx", "a.txt"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  ProgramResult listed = run_program(cli_program(), {"list", "-1", "a.sfx"}, dir.path());
  EXPECT_EQ(listed.out, "a.txt\n");
  ProgramResult info = run_program(cli_program(), {"list", "--json", "a.sfx"}, dir.path());
  EXPECT_NE(info.out.find("\"comment\": \"\","), std::string::npos) << info.out;
  // After "--" the same word is a file name.
  ProgramResult named =
      run_program(cli_program(), {"pack", "-q", "b.sfx", "--", "--comment="}, dir.path());
  // Status 1, not 3: the arguments are in order, and the run fails over a file of that name, which
  // dir does not hold.
  EXPECT_EQ(named.status, 1);
  EXPECT_NE(named.err.find("--comment="), std::string::npos) << named.err;
}

}  // namespace
