// The words of every decoder failure, and how the program prints them: the
// same bytes, on the same stream, as the decoders' own lines used to be.
#include "methods/decode_result.h"

#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "methods/method_table.h"
#include "sfx/reports.h"
#include "support/captured_run.h"
#include "support/console_capture.h"
#include "support/sfx_fixture.h"
#include "support/temp_dir.h"

namespace {

struct Row {
  const char* name;
  DecodeMessage message;
  const char* path;
  int stream;
  std::string line;
};

const Row kRows[] = {
    {"rle_code", DecodeMessage::kRleCodeCut, nullptr, 1,
     "Error: Premature EOF encountered in RLE code\n"},
    {"rle_packet", DecodeMessage::kRlePacketCut, nullptr, 1,
     "Error: Premature EOF encountered in RLE packet\n"},
    {"rle2_code", DecodeMessage::kEscapeRleCodeCut, nullptr, 1,
     "Error: Premature EOF encountered in MoxRLE-2 code\n"},
    {"rle2_packet", DecodeMessage::kEscapeRlePacketCut, nullptr, 1,
     "Error: Premature EOF encountered in MoxRLE-2 packet\n"},
    {"window_cut", DecodeMessage::kWindowCut, nullptr, 1,
     "Error: Premature EOF encountered in window code\n"},
    {"window_header", DecodeMessage::kWindowHeader, nullptr, 1,
     "Error: Invalid window stream header\n"},
    {"window_copy", DecodeMessage::kWindowCopyTooLong, nullptr, 1,
     "Error: Window copy runs past the end of the data\n"},
    {"history_cut", DecodeMessage::kHistoryCut, nullptr, 1,
     "Error: Premature EOF encountered in history code\n"},
    {"history_header", DecodeMessage::kHistoryHeader, nullptr, 1,
     "Error: Invalid history stream header\n"},
    {"sixpack_cut", DecodeMessage::kSixpackCut, nullptr, 2, " UNEXPECTED END OF FILE\n"},
    {"out_of_memory", DecodeMessage::kOutOfMemory, nullptr, 1, "Error: Out of memory\n"},
    {"source", DecodeMessage::kSourceUnreadable, "in.bin", 1,
     "Error: file in.bin cannot be opened for read\n"},
    {"destination", DecodeMessage::kDestinationUnwritable, "OUT.TXT", 1,
     "Error: file OUT.TXT cannot be opened for write\n"},
    {"wrapper_source", DecodeMessage::kWrapperSourceUnreadable, "5.tmp", 1,
     "Error: Cannot open 5.tmp\n"},
};

// Shown by its name in test output, not as bytes.
void PrintTo(const Row& c, std::ostream* out) { *out << c.name; }

class DecodeMessages : public ::testing::TestWithParam<Row> {};

TEST_P(DecodeMessages, LineAndStream) {
  const Row& row = GetParam();
  DecodeResult result = decode_failed(row.message, row.path);
  char line[256];
  EXPECT_EQ(format_decode_message(&result, line, sizeof line), row.line.size());
  EXPECT_EQ(std::string(line), row.line);
  ASSERT_NE(decode_message_text(row.message), nullptr);
  EXPECT_EQ(decode_message_text(row.message)->stream, row.stream);

  ConsoleCapture console;
  print_decode_message(console.console(), &result);
  EXPECT_EQ(row.stream == 1 ? console.out() : console.err(), row.line);
  EXPECT_EQ(row.stream == 1 ? console.err() : console.out(), "");
  // Not flushed, as the decoders' lines were not; a line for standard error
  // first flushes standard output, so that the lines stay in order.
  EXPECT_EQ(console.flushes(), row.stream == 1 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeMessages, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) {
                           return std::string(row.param.name);
                         });

// The rows above are every value but kNone, each once.
TEST(DecodeMessageTable, EveryValueHasItsRow) {
  const int last = static_cast<int>(DecodeMessage::kWrapperSourceUnreadable);
  ASSERT_EQ(sizeof kRows / sizeof kRows[0], static_cast<size_t>(last));
  for (int value = 1; value <= last; ++value) {
    const DecodeMessageText* text = decode_message_text(static_cast<DecodeMessage>(value));
    ASSERT_NE(text, nullptr) << value;
    EXPECT_EQ(static_cast<int>(text->message), value);
    EXPECT_EQ(static_cast<int>(kRows[value - 1].message), value);
  }
}

TEST(DecodeMessageTable, NoneSaysNothing) {
  DecodeResult done = decode_done();
  EXPECT_EQ(decode_message_text(DecodeMessage::kNone), nullptr);
  char line[8] = "x";
  EXPECT_EQ(format_decode_message(&done, line, sizeof line), 0u);
  EXPECT_STREQ(line, "");
  ConsoleCapture console;
  print_decode_message(console.console(), &done);
  DecodeResult silent = decode_failed();
  print_decode_message(console.console(), &silent);
  EXPECT_EQ(console.out(), "");
  EXPECT_EQ(console.err(), "");
}

// A path longer than any buffer of the formatter's is printed whole, and a
// line cut by a small buffer still reports its whole length.
TEST(DecodeMessageTable, LongPathsWhole) {
  const std::string path(3000, 'p');
  DecodeResult result = decode_failed(DecodeMessage::kSourceUnreadable, path.c_str());
  const std::string line = "Error: file " + path + " cannot be opened for read\n";
  ConsoleCapture console;
  print_decode_message(console.console(), &result);
  EXPECT_EQ(console.out(), line);
  char small[16];
  EXPECT_EQ(format_decode_message(&result, small, sizeof small), line.size());
  EXPECT_EQ(std::string(small), line.substr(0, sizeof small - 1));
}

// The wrapper's temporary file is gone when its result comes back: a result
// that names it keeps the name itself. Here the inner decoder cannot open it.
const FileEnv* real_env = nullptr;
InStream* refuse_temps(void* owner, const char* path, bool update, int64_t* size) {
  size_t n = strlen(path);
  if (n > 4 && strcmp(path + n - 4, ".tmp") == 0) return nullptr;
  return real_env->open_source(owner, path, update, size);
}

TEST(DecodeMessageTable, WrapperKeepsTheNameOfItsTemporary) {
  TempDir dir;
  ScopedChdir here(dir.path());
  dir.write("wrapped", analyze_wrapped(kMethodZeroEscapeRle, to_bytes("xy")));
  CapturedRun run;
  real_env = run.env();
  FileEnv env = *run.env();
  env.open_source = refuse_temps;
  DecodeResult result = decode_file(&env, kMethodAnalyze, "wrapped", "out");
  EXPECT_EQ(result.status, kDecodeFailed);
  EXPECT_EQ(result.message, DecodeMessage::kSourceUnreadable);
  EXPECT_EQ(result.path, nullptr);
  EXPECT_STREQ(decode_result_path(&result), "0.tmp");
  // A copy of the result names it too.
  DecodeResult copy = result;
  memset(&result, 0, sizeof result);
  print_decode_message(run.console(), &copy);
  EXPECT_EQ(run.out(), "Error: file 0.tmp cannot be opened for read\n");
  EXPECT_FALSE(dir.exists("0.tmp"));
}

TEST(ChecksumOrReport, TextForAFileThatCannotBeRead) {
  TempDir dir;
  dir.write("abc", "abc");
  ConsoleCapture console;
  EXPECT_EQ(checksum_or_report(console.console(), dir.path("abc").c_str()), 0x03247080u);
  EXPECT_EQ(console.out(), "");
  EXPECT_EQ(checksum_or_report(console.console(), dir.path("missing").c_str()), 0u);
  EXPECT_EQ(console.out(), kChecksumOpenFailure);
  EXPECT_EQ(console.flushes(), 0);
}

}  // namespace
