// Self-extracting files for the suite's target (the host's unless
// TOVRA_TEST_TARGET names another), packed with `tovra pack --target` and run
// where that target's programs run: natively, or under its emulator (qemu-user,
// wine). Every method, plain and solid bodies, empty and one-byte members, a
// member of many buffers, both answers: the console, the files and the status
// exactly as on the host.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "support/built_programs.h"
#include "support/method_streams.h"
#include "support/sfx_fixture.h"

namespace {

struct Member {
  std::string name;
  std::string content;
};

// Text of some 300 KB: many of every buffer the program and the decoders use.
std::string long_text() {
  std::string text;
  for (int i = 0; text.size() < 300000; ++i)
    text += "line " + std::to_string(i % 1009) + (i % 7 == 0 ? " of the long text\n" : " ");
  return text;
}

std::string noise(size_t size) {
  std::string bytes;
  uint32_t x = 12345;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    bytes.push_back(static_cast<char>(x >> 24));
  }
  return bytes;
}

// Runs of bytes, as the run-length methods are made for.
std::string runs() {
  std::string bytes;
  for (int i = 0; i < 2000; ++i)
    bytes += std::string(static_cast<size_t>(1 + i % 300), "ab\0\xff"[i % 4]);
  return bytes;
}

const Member kText = {"text.txt", long_text()};
const Member kNoise = {"noise.bin", noise(40000)};
const Member kRuns = {"runs.bin", runs()};
const Member kEmpty = {"empty.dat", ""};
const Member kOneByte = {"one.dat", "x"};

struct Case {
  const char* name;
  std::vector<std::string> options;  // of `tovra pack`
  std::vector<Member> members;
  std::string keys;  // the answer to the first question
};

const Case kCases[] = {
    {"stored", {"--method", "stored"}, {kText, kEmpty, kOneByte}, "y"},
    {"sixpack_default", {}, {kText, kNoise, kEmpty, kOneByte}, "y"},
    {"sixpack_forced", {"--method", "sixpack"}, {kNoise, kRuns, kOneByte, kEmpty}, "y"},
    {"rle1", {"--method", "rle1"}, {kRuns, kText, kOneByte, kEmpty}, "y"},
    {"rle2", {"--method", "rle2"}, {kRuns, kNoise, kOneByte, kEmpty}, "y"},
    {"auto", {"--method", "auto"}, {kText, kRuns, kNoise}, "y"},
    {"solid_sixpack", {"--solid", "sixpack"}, {kText, kRuns, kEmpty, kOneByte}, "y"},
    {"solid_sixpack_members_too",
     {"--solid", "sixpack", "--method", "sixpack"},
     {kText, kOneByte},
     "y"},
    {"solid_rle1", {"--solid", "rle1"}, {kRuns, kOneByte}, "y"},
    {"solid_rle2", {"--solid", "rle2"}, {kRuns, kEmpty}, "y"},
    {"answered_no", {}, {kText, kOneByte}, "n"},
    {"answered_enter", {}, {kOneByte}, "\n"},
};

// Only the name in a test's output.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

bool for_windows() { return sfx_target().rfind("windows-", 0) == 0; }

// The console of a run without its progress lines ("\r[12  /292 ]"), whose
// count depends on each decoder's own pace.
std::string without_progress(const std::string& out) {
  static const std::regex kProgress("\r\\[[0-9 ]+/[0-9 ]+\\]");
  return std::regex_replace(out, kProgress, "");
}

// What the host's program printed, as the target's program is to print it:
// the banner names the target's platform.
std::string as_on_the_target(const std::string& host_out) {
  const std::string linux_banner = "TOVRA 0.95:412 SFX self-extracting archive for Linux\n";
  if (host_out.rfind(linux_banner, 0) != 0) return host_out;
  return kBanner + host_out.substr(linux_banner.size());
}

std::string host_program_bytes() {
  std::ifstream in(built_programs().front().path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TargetRun : public SfxTest {
 protected:
  // Runs the self-extracting file where the target's programs run.
  ProgramResult run_target(const std::string& file, const std::string& keys) {
    const BuiltProgram* built = built_program(sfx_target());
    EXPECT_NE(built, nullptr) << "no program built for " << sfx_target();
    if (built == nullptr || built->emulator.empty()) return run(file, keys);
    return run_program(built->emulator, {file}, work_.path(), keys);
  }
  // The same file with the host's program in front, run natively in a
  // directory of its own: what the target's run must match byte for byte.
  ProgramResult run_host(const std::string& file, const std::string& keys) {
    TempDir dir;
    chmod(file.c_str(), 0755);
    ProgramResult r = run_program(file, {}, dir.path(), keys);
    host_files_ = dir.entries();
    return r;
  }
  std::string output_name() const { return programs_.path(for_windows() ? "out.exe" : "out.sfx"); }
  TempDir inputs_;
  std::set<std::string> host_files_;
};

class TargetPackExtract : public TargetRun, public ::testing::WithParamInterface<Case> {};

TEST_P(TargetPackExtract, ExtractsExactly) {
  const Case& c = GetParam();
  std::vector<std::string> args = {"pack", "-q", "--target", sfx_target(), output_name()};
  std::set<std::string> names;
  for (const Member& m : c.members) {
    inputs_.write(m.name, m.content);
    args.push_back(m.name);
    names.insert(m.name);
  }
  args.insert(args.end(), c.options.begin(), c.options.end());
  ProgramOptions as_given;
  as_given.args_as_given = true;
  ProgramResult packed = run_program(cli_program(), args, inputs_.path(), as_given);
  ASSERT_EQ(packed.status, 0) << packed.err;
  args[3] = built_programs().front().target;
  args[4] = programs_.path("host.sfx");
  ASSERT_EQ(run_program(cli_program(), args, inputs_.path(), as_given).status, 0);

  ProgramResult r = run_target(output_name(), c.keys);
  ProgramResult host = run_host(programs_.path("host.sfx"), c.keys);
  EXPECT_EQ(r.status, host.status);
  EXPECT_EQ(r.out, as_on_the_target(host.out));
  EXPECT_EQ(files(), host_files_);
  if (c.keys != "y") {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kBanner + kExtractNo);
    EXPECT_EQ(files(), std::set<std::string>{});
    return;
  }
  std::string lines;
  for (const Member& m : c.members) lines += both_lines(m.name);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(without_progress(r.out), kBanner + kExtractYes + lines);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(files(), names);
  for (const Member& m : c.members) EXPECT_TRUE(work_.read(m.name) == m.content) << m.name;
}

INSTANTIATE_TEST_SUITE_P(Packs, TargetPackExtract, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.name);
                         });

// The methods pack has no encoder for, and the wrapper, in an archive put
// together by hand behind the target's program.
using TargetMethods = TargetRun;

TEST_F(TargetMethods, DecodersWithoutAnEncoder) {
  const std::string text = kText.content;
  std::vector<MemberRecord> members = {
      encoded_member("m3.txt", 3, window_stream(), "abcabc"),
      encoded_member("m4.txt", 4, history_stream(), "abbb"),
      encoded_member("m5.txt", 5, history_stream(), std::string("abb\x02", 4)),
      encoded_member("m6.txt", 6, coded_window_stream(), "abcabc"),
      encoded_member("wrap.txt", -2, analyze_wrapped(0, encoded(0, text)), text),
      encoded_member("wrap1.txt", -2, analyze_wrapped(1, encoded(1, text)), text),
  };
  Bytes archive = build_archive(plain_archive(members, "Made by hand\n"));
  std::string file = make_sfx(archive, for_windows() ? "hand.exe" : "hand.sfx");
  std::string host_bytes = host_program_bytes();
  programs_.write("host.sfx", build_sfx(Bytes(host_bytes.begin(), host_bytes.end()), archive));
  ProgramResult r = run_target(file, "y");
  ProgramResult host = run_host(programs_.path("host.sfx"), "y");
  EXPECT_EQ(r.out, as_on_the_target(host.out));
  EXPECT_EQ(files(), host_files_);
  std::string lines;
  for (const MemberRecord& m : members) lines += both_lines(m.name);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(without_progress(r.out), kBanner + kExtractYes + "Made by hand\n" + lines);
  EXPECT_EQ(work_.read("m5.txt"), std::string("abb\x02", 4));
  EXPECT_EQ(work_.read("m6.txt"), "abcabc");
  EXPECT_TRUE(work_.read("wrap.txt") == text);
  EXPECT_TRUE(work_.read("wrap1.txt") == text);
  EXPECT_EQ(files().size(), members.size());
}

}  // namespace
