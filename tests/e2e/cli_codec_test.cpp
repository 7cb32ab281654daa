// `tovra encode` and `tovra decode` on what users give them: sources of any
// size read as streams, pipes as well as files.
#include <gtest/gtest.h>
#include <unistd.h>

#include "methods/encoders.h"
#include "methods/method_table.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

std::string text_of(size_t size) {
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) text += "word " + std::to_string(i % 97) + " ";
  text.resize(size);
  return text;
}

// From a file and from a pipe, every encoder writes the stream the library
// writes, and decode gives the source back.
TEST(CliCodec, EncodeReadsFilesAndPipes) {
  TempDir dir;
  const std::string text = text_of(300000);
  dir.write("a.txt", text);
  for (const char* method : {"sixpack", "rle1", "rle2"}) {
    SCOPED_TRACE(method);
    const MethodInfo* info = find_method_by_name(method);
    ASSERT_NE(info, nullptr);
    std::vector<uint8_t> expected;
    ASSERT_TRUE(
        encode_buffer(info->number, std::vector<uint8_t>(text.begin(), text.end()), &expected));
    ProgramResult from_file =
        run_program(cli_program(), {"encode", method, "a.txt", "file.out"}, dir.path());
    ASSERT_EQ(from_file.status, 0) << from_file.err;
    EXPECT_TRUE(dir.read("file.out") == std::string(expected.begin(), expected.end()));
    ProgramOptions piped;
    piped.input = text;
    ProgramResult from_pipe =
        run_program(cli_program(), {"encode", method, "-", "pipe.out"}, dir.path(), piped);
    ASSERT_EQ(from_pipe.status, 0) << from_pipe.err;
    EXPECT_TRUE(dir.read("pipe.out") == dir.read("file.out"));
    ProgramResult back =
        run_program(cli_program(), {"decode", method, "pipe.out", "-"}, dir.path());
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(back.out == text);
  }
}

// A destination that is the source is refused before it is touched, and a
// decode that fails without a decoder's words still says why.
TEST(CliCodec, FailuresAreToldAndTheSourceKept) {
  TempDir dir;
  dir.write("s", "source bytes");
  ASSERT_EQ(symlink("s", dir.path("link").c_str()), 0);
  for (const char* destination : {"s", "link"}) {
    SCOPED_TRACE(destination);
    ProgramResult r =
        run_program(cli_program(), {"encode", "sixpack", "s", destination}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("tovra encode: ") + destination + ": it is the source itself\n");
    EXPECT_EQ(dir.read("s"), "source bytes");
  }
  dir.write("short", "abc");  // too short for the wrapper's method word
  ProgramResult r = run_program(cli_program(), {"decode", "analyze", "short", "out"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tovra decode: short: it does not decode\n");
  EXPECT_FALSE(dir.exists("out"));
}

// The source is streamed: a file far larger than the memory allowed encodes.
TEST(CliCodec, EncodeMemoryDoesNotGrowWithTheSource) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
  TempDir dir;
  dir.write("big.bin", "");
  ASSERT_EQ(truncate(dir.path("big.bin").c_str(), int64_t{1} << 30), 0);
  ProgramOptions limited;
  limited.address_space_limit = int64_t{64} << 20;
  limited.deadline_seconds = 120;
  ProgramResult r =
      run_program(cli_program(), {"encode", "rle1", "big.bin", "big.rle"}, dir.path(), limited);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.signal, 0);
  ProgramResult back =
      run_program(cli_program(), {"decode", "rle1", "big.rle", "/dev/null"}, dir.path(), limited);
  EXPECT_EQ(back.status, 0) << back.err;
}

}  // namespace
