// The harness's own checks: its recording keeps any bytes, its cases are
// the same for the same seed, the streams it builds by hand decode through
// the real program to the bytes it expects, and a check finds a difference
// that is injected into the recording or into the program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "pack_case.h"
#include "recording.h"
#include "sfx_case.h"
#include "streams.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "text_util.h"
#include "tree.h"

namespace {

TEST(DifferentialFormat, EscapeKeepsEveryByteOnOneLine) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (const std::string& text : {all, std::string("a\\b\\\\x41\t\n\r"), std::string()}) {
    std::string line = escape(text), back;
    EXPECT_EQ(line.find_first_of("\t\n\r"), std::string::npos);
    ASSERT_TRUE(unescape(line, &back));
    EXPECT_EQ(back, text);
  }
  std::string ignored;
  EXPECT_FALSE(unescape("\\x4", &ignored));
  EXPECT_FALSE(unescape("\\q", &ignored));
}

TEST(DifferentialFormat, CaseLineKeepsShortTextsAndTheHashOfLongOnes) {
  CaseRecord r;
  r.id = "S00007";
  r.input_hash = hash_hex("input");
  r.description = "2m st@a.txt;\tkeys y";
  r.fields = {make_field("status", "1"), make_field("out", "Error: x\r\n"),
              make_field("dir", std::string(kInlineLimit + 1, 'd'))};
  CaseRecord back;
  std::string error;
  ASSERT_TRUE(parse_case(format_case(r), &back, &error)) << error;
  EXPECT_EQ(back.id, r.id);
  EXPECT_EQ(back.input_hash, r.input_hash);
  EXPECT_EQ(back.description, r.description);
  ASSERT_EQ(back.fields.size(), 3u);
  EXPECT_EQ(back.fields[1].text, "Error: x\r\n");
  EXPECT_TRUE(back.fields[1].whole);
  EXPECT_FALSE(back.fields[2].whole);
  EXPECT_EQ(back.fields[2].text.size(), kPrefixKept);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(same_value(back.fields[i], r.fields[i])) << i;
  EXPECT_FALSE(same_value(make_field("out", "a"), make_field("out", "b")));
}

TEST(DifferentialCases, DrawnFromSeedAndIndexAlone) {
  for (int i : {0, 1, 77}) {
    EXPECT_EQ(make_sfx_case(5, i).input_text(), make_sfx_case(5, i).input_text()) << i;
    EXPECT_NE(make_sfx_case(5, i).input_text(), make_sfx_case(6, i).input_text()) << i;
    EXPECT_EQ(make_pack_case(5, i).input_text(), make_pack_case(5, i).input_text()) << i;
  }
  EXPECT_NE(make_sfx_case(5, 1).input_text(), make_sfx_case(5, 2).input_text());
}

// A stream built by hand, extracted by the real program.
struct StreamCase {
  const char* name;
  int method;
  int width;  // P (methods 3 and 6, with L = width / 2) or K
  bool odd;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class DifferentialStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(DifferentialStreams, ExtractAsBuilt) {
  const StreamCase& c = GetParam();
  Rng rng(c.method * 100 + c.width);
  std::string text;
  while (text.size() < 20000) text += "abcabcabd " + std::to_string(rng.below(50)) + "\n";
  for (int i = 0; i < 3000; ++i) text += static_cast<char>(rng.below(256));
  ByteVector input(text.begin(), text.end());
  BuiltStream built =
      c.method == 3 || c.method == 6
          ? window_stream(c.method, input, c.width, c.width / 2, c.odd ? &rng : nullptr)
          : history_stream(c.method, input, c.width, c.odd ? &rng : nullptr);
  if (!c.odd) {
    EXPECT_EQ(built.content, input);
  }
  MemberRecord m;
  m.name = "out.bin";
  m.method = c.method;
  m.stored = built.stream;
  m.content = built.content;
  ArchiveLayout layout;
  layout.body = build_library({m});
  TempDir dir;
  std::string program = read_file(TOVRA_SFX_PATH);
  Bytes file = build_sfx(Bytes(program.begin(), program.end()), build_archive(layout));
  dir.write("x.sfx", std::string(file.begin(), file.end()));
  chmod(dir.path("x.sfx").c_str(), 0755);
  mkdir(dir.path("work").c_str(), 0755);
  ProgramResult r = run_program(dir.path("x.sfx"), {}, dir.path("work"), "y");
  EXPECT_EQ(r.status, 0) << r.out;
  std::string out = read_file(dir.path("work/out.bin"));
  EXPECT_EQ(ByteVector(out.begin(), out.end()), built.content);
}

INSTANTIATE_TEST_SUITE_P(
    HandBuilt, DifferentialStreams,
    ::testing::Values(StreamCase{"window_p4", 3, 4, false}, StreamCase{"window_p15", 3, 15, false},
                      StreamCase{"window_p0", 3, 0, false}, StreamCase{"window_odd", 3, 10, true},
                      StreamCase{"coded_p9", 6, 9, false}, StreamCase{"coded_p15", 6, 15, false},
                      StreamCase{"coded_odd", 6, 12, true}, StreamCase{"history_k0", 4, 0, false},
                      StreamCase{"history_k12", 4, 12, false},
                      StreamCase{"history_odd", 4, 9, true}, StreamCase{"literal_k3", 5, 3, false},
                      StreamCase{"literal_odd", 5, 8, true}),
    [](const ::testing::TestParamInfo<StreamCase>& row) { return std::string(row.param.name); });

// One small recording of this build, shared by the checks below.
class DifferentialTool : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    ProgramResult r = tool({"record", "--cases", "24", "--pack-cases", "12", "--seed", "9", "--out",
                            dir_->path("rec.txt"), "--jobs", "3"},
                           TOVRA_SFX_PATH);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    recording_ = dir_->read("rec.txt");
  }
  static void TearDownTestSuite() { delete dir_; }

  static ProgramResult tool(std::vector<std::string> args, const std::string& program) {
    args.insert(args.end(), {"--program", program, "--cli", TOVRA_CLI_PATH});
    return run_program(TOVRA_DIFFERENTIAL_PATH, args, dir_->path());
  }
  // Checks `recording` against `program`; the report lands in report.txt.
  static ProgramResult check(const std::string& recording,
                             const std::string& program = TOVRA_SFX_PATH,
                             const std::string& only = "") {
    dir_->write("check.txt", recording);
    std::vector<std::string> args = {"check",
                                     "--recording",
                                     dir_->path("check.txt"),
                                     "--report",
                                     dir_->path("report.txt"),
                                     "--jobs",
                                     "3"};
    if (!only.empty()) args.insert(args.end(), {"--only", only});
    return tool(args, program);
  }
  // The recording with the first `from` after the start of case `id`'s line replaced.
  static std::string altered(const std::string& id, const std::string& from,
                             const std::string& to) {
    std::string text = recording_;
    size_t line = text.find("\n" + id + "\t");
    size_t at = line == std::string::npos ? line : text.find(from, line);
    EXPECT_NE(at, std::string::npos) << id << " " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }

  static TempDir* dir_;
  static std::string recording_;
};
TempDir* DifferentialTool::dir_ = nullptr;
std::string DifferentialTool::recording_;

TEST_F(DifferentialTool, ItsOwnRecordingChecksClean) {
  ProgramResult r = check(recording_);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("check: 36 cases compared, 0 differ"), std::string::npos) << r.out;
}

TEST_F(DifferentialTool, OneAlteredByteOfTheConsoleIsFoundAndShown) {
  // The banner's first letter in the recorded console of one case.
  ProgramResult r = check(altered("S00003", "out=:T", "out=:t"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("S00003 stdout differs: "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("S00004"), std::string::npos) << r.out;
  std::string report = dir_->read("report.txt");
  EXPECT_NE(report.find("recorded: \"tOVRA 0.95"), std::string::npos) << report;
  EXPECT_NE(report.find("now: \"TOVRA 0.95"), std::string::npos) << report;
}

TEST_F(DifferentialTool, AnAlteredListingOrStatusIsNamed) {
  ProgramResult r = check(altered("P0001", "status=:", "status=:9"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("P0001 status differs"), std::string::npos) << r.out;
  r = check(altered("S00002", "dir=:d 0755 work", "dir=:d 0700 work"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("S00002 final directory differs"), std::string::npos) << r.out;
  EXPECT_NE(dir_->read("report.txt").find("    d 0700 work\n"), std::string::npos);
}

TEST_F(DifferentialTool, AnotherInputIsGeneratorDriftNotBehaviour) {
  ProgramResult r = check(altered("S00005", "\tin=", "\tin=0"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("S00005 input changed (generator drift)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("(0 in behaviour, 1 generator drift"), std::string::npos) << r.out;
}

TEST_F(DifferentialTool, AChangedProgramChangesBehaviourNotInput) {
  std::string program = read_file(TOVRA_SFX_PATH);
  // The banner's credit: every run prints it.
  size_t at = program.find("archive for Linux");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(program.find("archive for Linux", at + 1), std::string::npos);
  program[at] = 'A';
  dir_->write("patched-sfx", program);
  chmod(dir_->path("patched-sfx").c_str(), 0755);
  ProgramResult r = check(recording_, dir_->path("patched-sfx"), "sfx");
  EXPECT_EQ(r.status, 1);
  // Every case that ran the program printed the banner; none is drift.
  EXPECT_NE(r.out.find("S00000 stdout differs"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("check: 24 cases compared, 24 differ (24 in behaviour, 0 generator drift"),
            std::string::npos)
      << r.out;
}

}  // namespace
