// The method-0 decoder core held against the plain step-by-step decoder: on
// real data (the repository's own sources, the test program's own bytes), on
// streams of random bits, and its bit reader on its own.
#include <gtest/gtest.h>
#include <stdint.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "methods/sixpack/decoder.h"
#include "methods/sixpack/encoder.h"
#include "reference/sixpack_reference.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

constexpr size_t kRealInputSize = 512 << 10;

Bytes read_file(const fs::path& path, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() > limit) bytes.resize(limit);
  return bytes;
}

// The sources of the repository, in path order: real text.
Bytes own_sources() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(TOVRA_SOURCE_DIR) / "src"))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  Bytes text;
  for (const fs::path& file : files) {
    Bytes b = read_file(file, kRealInputSize - text.size());
    text.insert(text.end(), b.begin(), b.end());
    if (text.size() >= kRealInputSize) break;
  }
  return text;
}

// The test program's own machine code and data: a real binary.
Bytes own_executable() { return read_file("/proc/self/exe", kRealInputSize); }

struct Expanded {
  int16_t status;
  Bytes bytes;
};

Expanded expand(const Bytes& stream, size_t room) {
  std::unique_ptr<SixpackDecodeTree> tree(new SixpackDecodeTree);
  MemoryInStream in;
  memory_in_init(&in, stream.data(), stream.size());
  MemoryOutStream out;
  memory_out_init(&out, room);
  Expanded result;
  result.status = expand_sixpack_stream(&in.in, &out.out, tree.get());
  result.bytes.assign(out.data, out.data + memory_out_size(&out));
  memory_out_release(&out);
  return result;
}

struct RealInput {
  const char* name;
  Bytes (*load)();
};
void PrintTo(const RealInput& c, std::ostream* os) { *os << c.name; }

class SixpackRealData : public ::testing::TestWithParam<RealInput> {};

TEST_P(SixpackRealData, DecodesAsThePlainDecoderDoes) {
  const Bytes input = GetParam().load();
  ASSERT_GT(input.size(), kRealInputSize / 2);
  Bytes stream;
  ASSERT_TRUE(compress_sixpack_buffer(input, &stream));
  sixpack_reference::Decoded plain = sixpack_reference::decode(stream);
  ASSERT_TRUE(plain.complete);
  EXPECT_TRUE(plain.bytes == input);
  Expanded back = expand(stream, input.size() + 1);
  EXPECT_EQ(back.status, kSixpackComplete);
  EXPECT_TRUE(back.bytes == input);
}

INSTANTIATE_TEST_SUITE_P(Cases, SixpackRealData,
                         ::testing::Values(RealInput{"sources", own_sources},
                                           RealInput{"executable", own_executable}),
                         [](const ::testing::TestParamInfo<RealInput>& p) { return p.param.name; });

// Random bits as a stream: codes of any symbol in any order, copies reaching
// before the first byte, and most of them cut short somewhere.
TEST(SixpackRandomStreams, DecodeAsThePlainDecoderDoes) {
  std::mt19937 rng(17);
  int complete = 0;
  for (int k = 0; k < 60; ++k) {
    Bytes stream(64 + rng() % 2048);
    for (uint8_t& b : stream) b = static_cast<uint8_t>(rng());
    sixpack_reference::Decoded plain = sixpack_reference::decode(stream);
    Expanded fast = expand(stream, 1 << 20);
    ASSERT_EQ(fast.status, plain.complete ? kSixpackComplete : kSixpackCutShort) << "stream " << k;
    ASSERT_TRUE(fast.bytes == plain.bytes) << "stream " << k;
    complete += plain.complete ? 1 : 0;
  }
  EXPECT_GT(complete, 0);
}

// Bits come most significant first, byte after byte, whatever the machine's
// byte order: eight bytes at a time while eight are left, then one by one.
TEST(SixpackBitReader, TakesBitsInStreamOrder) {
  Bytes bytes(24);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x1F * i + 0xA5);
  MemoryInStream in;
  memory_in_init(&in, bytes.data(), bytes.size());
  SixpackBitReader reader;
  sixpack_reader_init(&reader, &in.in);
  size_t at = 0;
  for (int n : {1, 3, 7, 13, 16, 2, 11, 16, 16, 9, 14, 5, 16, 16, 16, 15}) {
    int expected = 0;  // the first bit read is bit 0
    for (int j = 0; j < n; ++j, ++at) expected |= ((bytes[at / 8] >> (7 - at % 8)) & 1) << j;
    EXPECT_EQ(sixpack_get_bits(&reader, n), expected) << "the " << n << " bits before bit " << at;
  }
  EXPECT_FALSE(sixpack_reader_overrun(&reader));
}

}  // namespace
