// The Windows program under wine, where Windows differs from Linux: names that
// are devices, a directory named outside the ANSI code page, the program's
// own file among the members, an entry put back after a failed member, and
// Ctrl-C in the middle of a large member. Each run is held to the host
// program's run of the same archive, made where Linux fails the same way,
// byte for byte but for the banner's system. Run when the suite's target is a
// Windows one (the cross preset), skipped otherwise.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <thread>

#include "support/built_programs.h"
#include "support/fault_members.h"
#include "support/sfx_fixture.h"
#include "support/terminal.h"

namespace {

const std::string kLinuxBanner = "TOVRA 0.95:412 SFX self-extracting archive for Linux\n";

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string as_on_windows(const std::string& host_out) {
  if (host_out.rfind(kLinuxBanner, 0) != 0) return host_out;
  return kBanner + host_out.substr(kLinuxBanner.size());
}

class WindowsProgram : public SfxTest {
 protected:
  void SetUp() override {
    if (sfx_target().rfind("windows-", 0) != 0)
      GTEST_SKIP() << "for the Windows program under wine (TOVRA_TEST_TARGET=windows-x86_64)";
    const BuiltProgram* built = built_program(sfx_target());
    ASSERT_NE(built, nullptr);
    wine_ = built->emulator;
    ASSERT_FALSE(wine_.empty());
  }
  // `program` followed by `archive`, executable, at `path`.
  static void write_sfx(const std::string& path, const std::string& program, const Bytes& archive) {
    Bytes file = build_sfx(Bytes(program.begin(), program.end()), archive);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    chmod(path.c_str(), 0755);
  }
  ProgramResult run_wine(const std::string& file, const std::string& keys,
                         ProgramOptions options = {}) {
    options.input = keys;
    return run_program(wine_, {file}, work_.path(), options);
  }
  // The host's program on the same archive in `dir`, prepared by `prepare`.
  static ProgramResult run_host(const Bytes& archive, const TempDir& dir, const std::string& keys,
                                const std::string& name = "host.sfx") {
    write_sfx(dir.path(name), file_bytes(built_programs().front().path), archive);
    return run_program(dir.path(name), {}, dir.path(), keys);
  }
  void expect_as_host(const ProgramResult& wine, const ProgramResult& host) {
    EXPECT_EQ(wine.status, host.status);
    EXPECT_EQ(wine.out, as_on_windows(host.out));
    EXPECT_EQ(wine.err, host.err);
  }

  std::string wine_;
};

// Such a name opens a device there: no member may be written to one, nor seem
// written. Linux fails the same way where a directory stands at the name.
TEST_F(WindowsProgram, DeviceNamesAreOutputsThatCannotBeCreated) {
  const std::vector<std::string> devices = {"NUL.DAT", "CON.TXT", "aux.txt", "Com1.log",
                                            "LPT9.PRN"};
  std::vector<MemberRecord> members;
  for (const std::string& name : devices) members.push_back(stored_member(name, "to " + name));
  members.push_back(stored_member("ok.txt", "fine"));
  Bytes archive = build_archive(plain_archive(members));
  std::string file = programs_.path("devices.exe");
  write_sfx(file, file_bytes(sfx_program()), archive);

  TempDir host_dir;
  for (const std::string& name : devices) mkdir(host_dir.path(name).c_str(), 0755);
  ProgramResult host = run_host(archive, host_dir, "y");
  ProgramResult wine = run_wine(file, "y");
  expect_as_host(wine, host);
  for (const std::string& name : devices)
    EXPECT_NE(wine.out.find("Error: Can't open " + name + " for write\n"), std::string::npos)
        << name;
  EXPECT_EQ(files(), std::set<std::string>{"ok.txt"});
  EXPECT_EQ(work_.read("ok.txt"), "fine");
}

// The program finds and opens its own file through the wide API.
TEST_F(WindowsProgram, OwnDirectoryOutsideTheAnsiCodePage) {
  const std::string directory = programs_.path("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e");  // 日本語
  ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
  Bytes archive = build_archive(plain_archive(
      {sixpack_member("a.txt", std::string(5000, 'a') + "end\n"), stored_member("b.txt", "b")}));
  std::string file = directory + "/\xc3\xa9t\xc3\xa9.exe";  // été.exe
  write_sfx(file, file_bytes(sfx_program()), archive);
  TempDir host_dir;
  ProgramResult host = run_host(archive, host_dir, "y");
  ProgramResult wine = run_wine(file, "y");
  expect_as_host(wine, host);
  EXPECT_EQ(wine.status, 0);
  EXPECT_EQ(files(), (std::set<std::string>{"a.txt", "b.txt"}));
}

// Member names that are not UTF-8 are code page 437 there, as the CLI reads them.
TEST_F(WindowsProgram, NamesOutsideUtf8AreCodePage437) {
  Bytes archive = build_archive(plain_archive({stored_member("\x82t\x82.txt", "cp437")}));
  std::string file = programs_.path("cp437.exe");
  write_sfx(file, file_bytes(sfx_program()), archive);
  ProgramResult wine = run_wine(file, "y");
  EXPECT_EQ(wine.status, 0) << wine.out;
  EXPECT_EQ(files(), std::set<std::string>{"\xc3\xa9t\xc3\xa9.txt"});  // été.txt on the disk
}

// An archive named like one of its members: the running program is never
// moved aside, replaced or written.
TEST_F(WindowsProgram, TheRunningProgramIsNeverReplaced) {
  Bytes archive = build_archive(
      plain_archive({stored_member("SELF.EXE", "not the program"), stored_member("z.txt", "z")}));
  const std::string self = work_.path("self.exe");
  write_sfx(self, file_bytes(sfx_program()), archive);
  const std::string before = file_bytes(self);
  TempDir host_dir;
  ProgramResult host = run_host(archive, host_dir, "yy", "SELF.EXE");
  ProgramResult wine = run_wine(self, "yy");
  expect_as_host(wine, host);
  EXPECT_NE(wine.out.find("Error: Can't open SELF.EXE for write\n"), std::string::npos) << wine.out;
  EXPECT_TRUE(file_bytes(self) == before);
  EXPECT_EQ(files(), (std::set<std::string>{"self.exe", "z.txt"}));
}

// wine's console draws each character with cursor codes around it, and a
// blank as a move: the visible characters alone.
std::string console_text(const std::string& screen) {
  static const std::regex kControl("\x1b\\[[0-9;?]*[A-Za-z]");
  return std::regex_replace(screen, kControl, "");
}

// At a console: one key answers, without Enter. (That keys typed before the
// question are discarded cannot be shown here: wine's console takes the
// terminal's bytes into its input only as the program reads.)
TEST_F(WindowsProgram, OneKeyAtTheConsoleWithoutEnter) {
  Bytes archive = build_archive(plain_archive({stored_member("a.txt", "console\n")}));
  std::string file = programs_.path("console.exe");
  write_sfx(file, file_bytes(sfx_program()), archive);
  Terminal console(wine_, {file}, work_.path());
  ASSERT_TRUE(console.started());
  const std::string question = "directory?[y/N]:";
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (console_text(console.screen()).find(question) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    console.read_some(100);
  ASSERT_NE(console_text(console.screen()).find(question), std::string::npos)
      << console_text(console.screen());
  console.type("y");
  EXPECT_EQ(console.wait_exit(), 0);
  // (wine's terminal shows the key as typed, then the program's answer)
  const std::string text = console_text(console.screen());
  EXPECT_NE(text.find("Yes", text.find(question)), std::string::npos) << text;
  EXPECT_EQ(work_.read("a.txt"), "console\n");
}

// Overwrite Yes, then the member fails its checksum: the old file is back
// (and the run ends there, as it does on Linux).
TEST_F(WindowsProgram, OverwrittenFileIsBackAfterAFailedMember) {
  MemberRecord bad = sixpack_member("a.txt", std::string(20000, 'n') + "new\n");
  bad.content_checksum = 12345;
  Bytes archive = build_archive(plain_archive({bad, stored_member("b.txt", "b")}));
  std::string file = programs_.path("overwrite.exe");
  write_sfx(file, file_bytes(sfx_program()), archive);
  work_.write("a.txt", "old\n");
  TempDir host_dir;
  host_dir.write("a.txt", "old\n");
  ProgramResult host = run_host(archive, host_dir, "yy");
  ProgramResult wine = run_wine(file, "yy");
  expect_as_host(wine, host);
  EXPECT_NE(wine.out.find(kCrc), std::string::npos) << wine.out;
  EXPECT_EQ(work_.read("a.txt"), "old\n");
  EXPECT_EQ(files(), std::set<std::string>{"a.txt"});
}

// Ctrl-C (SIGINT to wine, which hands it to the console handler on a thread
// of its own) in the middle of a large member: status 1, no temporary, no
// partial member, and an entry set aside for the member back as it was.
TEST_F(WindowsProgram, CtrlCInTheMiddleOfALargeMemberLeavesNothing) {
  constexpr uint32_t kLarge = 64u << 20;
  Bytes archive =
      build_archive(plain_archive({zeros_member("big.bin", kLarge), stored_member("z.txt", "z")}));
  std::string file = programs_.path("big.exe");
  write_sfx(file, file_bytes(sfx_program()), archive);
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> prepare;
    std::set<std::string> left;
  };
  const Case cases[] = {
      {"new member", [](const TempDir&) {}, {}},
      {"over an old file", [](const TempDir& d) { d.write("big.bin", "old\n"); }, {"big.bin"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare(work_);
    ProgramOptions options;
    options.signal = SIGINT;
    options.signal_after = extracting("big.bin") + "\r[";
    ProgramResult wine = run_wine(file, "yy", options);
    EXPECT_EQ(wine.status, 1) << wine.out.substr(0, 400);
    EXPECT_EQ(wine.out.find("Extracted  big.bin"), std::string::npos);
    EXPECT_EQ(files(), c.left);
    if (c.left.count("big.bin") != 0) {
      EXPECT_EQ(work_.read("big.bin"), "old\n");
    }
    for (const std::string& f : files()) remove(work_.path(f).c_str());
  }
}

}  // namespace
