// `tovra pack --target` and `--list-targets`: the programs tovra holds, the
// choice among them, and the notes on a program that cannot work as asked.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/built_programs.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// Each name here must be one that pack recognises, because the usage test below expects the "holds
// no program" message for those not held. A name pack does not know gets the "unknown target"
// message instead.
const char* const kKnownTargets[] = {"linux-x86_64", "linux-aarch64", "linux-armhf",
                                     "linux-i386",   "linux-s390x",   "windows-x86_64"};

// Binary mode keeps the bytes unchanged on every platform, so the size and the comparisons are
// exact. A path that cannot be opened gives an empty string.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Joins the held targets in the order of built_programs(), with ", " before each one but the
// first, as pack's usage error lists them.
std::string held_names() {
  std::string names;
  for (const BuiltProgram& p : built_programs()) names += (names.empty() ? "" : ", ") + p.target;
  return names;
}

// What pack said on standard error but its closing line ("tovra pack: wrote ...").
std::string notes_of(const std::string& err) {
  std::string notes;
  size_t at = 0;
  while (at < err.size()) {
    size_t end = err.find('\n', at);
    // The line keeps its newline, and a last line without one runs to the end of the text. Either
    // way `end` lies past `at`, so the loop advances and ends.
    end = end == std::string::npos ? err.size() : end + 1;
    std::string line = err.substr(at, end - at);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test
    // that does not scan the rest of the line.
    if (line.rfind("tovra pack: wrote ", 0) != 0) notes += line;
    at = end;
  }
  return notes;
}

// The target that pack's closing line names.
std::string closing_target(const std::string& err) {
  // Works from the last closing line: the target is what stands between its last ", " and its
  // newline, so "..., linux-armhf\n" gives "linux-armhf". If there is no closing line the
  // positions mean nothing, and the npos test returns "" before they are used.
  size_t wrote = err.rfind("tovra pack: wrote ");
  size_t end = err.find('\n', wrote);
  size_t comma = err.rfind(", ", end);
  return wrote == std::string::npos || comma == std::string::npos
             ? ""
             : err.substr(comma + 2, end - comma - 2);
}

// Each test gets its own directory holding a.txt. Programs run in it, so bare names such as
// out.sfx can be read back through dir_.
class CliPackTarget : public ::testing::Test {
 protected:
  void SetUp() override { dir_.write("a.txt", "hello\n"); }
  // Exactly as given, also where the suite runs with another target's program.
  ProgramResult pack(std::vector<std::string> args) {
    args.insert(args.begin(), "pack");
    ProgramOptions options;
    options.args_as_given = true;
    return run_program(cli_program(), args, dir_.path(), options);
  }
  TempDir dir_;
};

TEST_F(CliPackTarget, ListNamesEveryProgramHeldWithItsSize) {
  std::string expected;
  for (const BuiltProgram& p : built_programs()) {
    char line[80];
    // The name is padded to 16 columns and the size to 7, so a usual line takes 31 characters and
    // fits the buffer. A much longer name would be cut by snprintf, not overrun it.
    snprintf(line, sizeof line, "%-16s %7zu bytes\n", p.target.c_str(), file_bytes(p.path).size());
    expected += line;
  }
  ProgramResult r = pack({"--list-targets"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
}

// Each target's program stands in front, byte for byte; no target is the host's.
TEST_F(CliPackTarget, WritesTheProgramOfTheTarget) {
  for (const BuiltProgram& p : built_programs()) {
    SCOPED_TRACE(p.target);
    ProgramResult r = pack({"out.sfx", "a.txt", "--target", p.target, "--method", "stored"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(closing_target(r.err), p.target);
    std::string program = file_bytes(p.path);
    // Only the front is compared, since the archive follows the program in the same file.
    EXPECT_EQ(dir_.read("out.sfx").substr(0, program.size()), program);
  }
  ProgramResult by_default = pack({"default.sfx", "a.txt"});
  ASSERT_EQ(by_default.status, 0);
  EXPECT_EQ(closing_target(by_default.err), built_programs().front().target);
  std::string host = file_bytes(built_programs().front().path);
  EXPECT_EQ(dir_.read("default.sfx").substr(0, host.size()), host);
}

TEST_F(CliPackTarget, UnknownOrMissingTargetIsAUsageError) {
  // Both errors end in this same tail, so its list must follow the order in which tovra holds the
  // programs.
  const std::string tail = " (it holds " + held_names() + "); --stub PATH takes any program\n";
  ProgramResult unknown = pack({"out.sfx", "a.txt", "--target", "linux-pdp11"});
  EXPECT_EQ(unknown.status, 3);
  EXPECT_EQ(unknown.err, "tovra pack: unknown target 'linux-pdp11'" + tail);
  for (const char* known : kKnownTargets) {
    // Targets that are held are passed over, so a tovra that holds all six runs nothing in this
    // loop.
    if (built_program(known) != nullptr) continue;
    ProgramResult missing = pack({"out.sfx", "a.txt", "--target", known});
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.err, "tovra pack: this tovra holds no program for target '" +
                               std::string(known) + "'" + tail);
  }
  EXPECT_FALSE(dir_.exists("out.sfx"));
}

TEST_F(CliPackTarget, ExcludesStubAndArchiveOnly) {
  // A target that is surely held, so status 3 comes from the combination of options and not from
  // the name.
  const std::string host = built_programs().front().target;
  EXPECT_EQ(pack({"out.sfx", "a.txt", "--target", host, "--stub", "a.txt"}).status, 3);
  EXPECT_EQ(pack({"out.sfx", "a.txt", "--target", host, "--archive-only"}).status, 3);
  EXPECT_FALSE(dir_.exists("out.sfx"));
}

// A --stub is named for what its headers say; anything else goes in front all the same.
TEST_F(CliPackTarget, StubIsNamedForWhatItIs) {
  std::string pe(0x200, '\0');
  // The smallest headers that name a PE: "MZ" at the start, and at 0x3C the offset 0x40, where
  // "PE\0\0" is followed by the machine 0x8664, low byte first.
  pe[0] = 'M', pe[1] = 'Z', pe[0x3C] = 0x40;
  pe.replace(0x40, 6, std::string("PE\0\0\x64\x86", 6));
  std::string mips(64, '\0');
  // The literal is split after \x7f because E is a hexadecimal digit and would otherwise be read
  // as part of the escape.
  mips.replace(0, 7,
               "\x7f"
               "ELF\x01\x02\x01");  // 32-bit, big-endian
  // The machine is a 16-bit field at offset 18. In a big-endian file its low byte comes second, so
  // 8 goes into byte 19 and byte 18 stays 0.
  mips[19] = 8;                     // EM_MIPS
  dir_.write("pe.exe", pe);
  dir_.write("mips", mips);
  dir_.write("text", std::string("just text\n"));
  const struct {
    std::string stub, note;
  } cases[] = {
      {"pe.exe", "a PE (Windows) program for x86-64 (windows-x86_64)"},
      {"mips", "an ELF program for 32-bit big-endian MIPS"},
      {"text", "unknown data, neither an ELF nor a PE program; put in front as it is"},
      {sfx_program(), "an ELF program for 64-bit x86-64 (linux-x86_64)"},
  };
  for (const auto& c : cases) {
    // The expected note for the real program is written for x86-64, so that row applies only when
    // the suite runs with that target.
    if (c.stub == sfx_program() && sfx_target() != "linux-x86_64") continue;
    SCOPED_TRACE(c.stub);
    ProgramResult r = pack({"out.sfx", "a.txt", "--stub", c.stub});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(notes_of(r.err), "tovra pack: " + c.stub + ": " + c.note + "\n");
    EXPECT_EQ(pack({"-q", "quiet.sfx", "a.txt", "--stub", c.stub}).err, "");
  }
}

// For Windows: an output that Windows would not run, and names that are devices there.
TEST_F(CliPackTarget, NotesWhatTheWindowsProgramCannotDo) {
  if (built_program("windows-x86_64") == nullptr) GTEST_SKIP() << "no windows-x86_64 program";
  // One device name in capitals and one in small letters, both with an extension: neither case nor
  // extension keeps a name from being noted.
  dir_.write("NUL.DAT", "x");
  dir_.write("con.txt", "y");
  ProgramResult r = pack({"out.sfx", "a.txt", "NUL.DAT", "con.txt", "--target", "windows-x86_64"});
  EXPECT_EQ(r.status, 0);
  const std::string devices =
      ", a device name on Windows: the program for windows-x86_64 cannot "
      "extract it there\n";
  EXPECT_EQ(
      notes_of(r.err),
      "tovra pack: out.sfx: does not end in .exe, which Windows needs to run it as a program\n"
      "tovra pack: NUL.DAT: extracts as NUL.DAT" +
          devices + "tovra pack: con.txt: extracts as con.txt" + devices);
  // The suffix in capitals counts as .exe, so no note is due.
  ProgramResult exe = pack({"out.EXE", "a.txt", "--target", "windows-x86_64"});
  EXPECT_EQ(exe.status, 0);
  EXPECT_EQ(notes_of(exe.err), "");
  // Elsewhere such names are ordinary files.
  EXPECT_EQ(notes_of(pack({"linux.sfx", "NUL.DAT"}).err), "");
}

}  // namespace
