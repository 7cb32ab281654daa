#include <gtest/gtest.h>
#include <stdio.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "methods/sixpack/best_encoder.h"
#include "methods/sixpack/decoder.h"
#include "methods/sixpack/encoder.h"
#include "reference/sixpack_reference.h"
#include "unit/sixpack_inputs.h"

namespace {

using sixpack_inputs::Bytes;

constexpr size_t kRing = 21903;
constexpr size_t kBlock = 32768;  // what the encoder parses at a time

Bytes best(const Bytes& input) {
  Bytes out;
  EXPECT_TRUE(compress_sixpack_best_buffer(input, &out));
  return out;
}

// The stream through the decoder that the program and the CLI use.
Bytes expand(const Bytes& stream, int16_t* status) {
  std::unique_ptr<SixpackDecodeTree> tree(new SixpackDecodeTree);
  MemoryInStream in;
  memory_in_init(&in, stream.data(), stream.size());
  MemoryOutStream out;
  memory_out_init(&out, 64 << 20);
  *status = expand_sixpack_stream(&in.in, &out.out, tree.get());
  Bytes bytes(out.data, out.data + memory_out_size(&out));
  memory_out_release(&out);
  return bytes;
}

// Both decoders give the input back from the stream.
void expect_round_trip(const Bytes& input, const Bytes& stream) {
  int16_t status = -1;
  Bytes decoded = expand(stream, &status);
  EXPECT_EQ(status, kSixpackComplete);
  EXPECT_TRUE(decoded == input) << "decoder: " << decoded.size() << " bytes of " << input.size();
  sixpack_reference::Decoded plain = sixpack_reference::decode(stream);
  EXPECT_TRUE(plain.complete);
  EXPECT_TRUE(plain.bytes == input)
      << "plain decoder: " << plain.bytes.size() << " bytes of " << input.size();
}

Bytes repeated(const std::string& pattern, size_t size) {
  Bytes out;
  while (out.size() < size) out.insert(out.end(), pattern.begin(), pattern.end());
  out.resize(size);
  return out;
}

Bytes joined(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Case {
  const char* name;
  Bytes input;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name << " (" << c.input.size() << " B)"; }

class BestRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(BestRoundTrip, BothDecodersGiveTheInput) {
  const Bytes& input = GetParam().input;
  expect_round_trip(input, best(input));
}

using namespace sixpack_inputs;  // NOLINT: the generators read better unqualified here

INSTANTIATE_TEST_SUITE_P(
    Inputs, BestRoundTrip,
    ::testing::Values(
        Case{"empty", {}}, Case{"one_byte", of("a")}, Case{"two_bytes", of("ab")},
        Case{"three_same", of("aaa")}, Case{"abc_three_times", of("abcabcabc")},
        Case{"text_ring_less_one", text(kRing - 1)}, Case{"text_ring", text(kRing)},
        Case{"text_ring_and_one", text(kRing + 1)}, Case{"text_block", text(kBlock)},
        Case{"text_block_and_one", text(kBlock + 1)},
        Case{"text_two_blocks_and_a_copy", text(2 * kBlock + 64)},
        Case{"text_many_rings", text(9 * kRing + 5)},
        // The same text again a ring's length on and one byte closer: the
        // copies at the farthest distance the stream allows and just past it.
        Case{"repeat_at_the_ring", joined(text(kRing, 7), text(kRing, 7))},
        Case{"repeat_past_the_ring", joined(joined(text(kRing, 8), of("x")), text(kRing, 8))},
        Case{"binary", binary(150000)}, Case{"random", random(70000)},
        Case{"random_repeated", joined(random(5000, 9), random(5000, 9))},
        Case{"word_list", word_list(40000)}, Case{"zero_run", Bytes(200000, 0)},
        Case{"runs", runs(700, 30)}, Case{"period_two", repeated("ab", 30000)},
        Case{"period_seven", repeated("abcdefg", 30000)},
        Case{"period_sixty_five", repeated(std::string(64, 'q') + "r", 30000)},
        // Patterns that begin just before a position, so that their multiples
        // reach back past where they began.
        Case{"patterns_starting",
             joined(joined(joined(random(3000, 12), repeated("ab", 9)), random(50, 13)),
                    joined(repeated("xyz", 100), joined(random(40, 14), repeated("q", 70))))},
        Case{"zeros_then_text", joined(Bytes(200000, 0), text(50000))},
        Case{"binary_between_runs",
             joined(joined(binary(40000), Bytes(90000, 0xFF)), binary(40000))}),
    [](const ::testing::TestParamInfo<Case>& p) { return p.param.name; });

// Files of this machine, found when the test runs.
std::vector<std::string> real_files() {
  std::vector<std::string> paths = {
      TOVRA_CLI_PATH,
      TOVRA_SOURCE_DIR "/src/methods/sixpack/compressor.cpp",
      TOVRA_SOURCE_DIR "/doc/tovra.1",
      "/usr/include/stdio.h",
      "/usr/include/unistd.h",
      "/bin/sh",
  };
  std::vector<std::string> found;
  for (const std::string& p : paths)
    if (FILE* f = fopen(p.c_str(), "rb")) {
      fclose(f);
      found.push_back(p);
    }
  return found;
}

TEST(BestRealFiles, BothDecodersGiveTheFile) {
  std::vector<std::string> files = real_files();
  ASSERT_FALSE(files.empty());
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    std::ifstream in(path, std::ios::binary);
    Bytes input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A prefix of a large file (a sanitized build's own program passes 64 MiB)
    // is as real, and keeps the round trip inside the decoder's cap here.
    if (input.size() > (size_t{16} << 20)) input.resize(size_t{16} << 20);
    expect_round_trip(input, best(input));
  }
}

// An input that hands its bytes over a few at a time, as a pipe may.
struct TrickleSource {
  EncoderInput input;
  InStream in;
  const Bytes* data;
  size_t at;
  uint8_t chunk[7];
};

bool trickle_refill(InStream* in) {
  TrickleSource* s = static_cast<TrickleSource*>(in->context);
  size_t left = s->data->size() - s->at;
  if (left == 0) return false;
  size_t n = 1 + s->at % sizeof s->chunk;
  if (n > left) n = left;
  std::copy(s->data->begin() + static_cast<long>(s->at),
            s->data->begin() + static_cast<long>(s->at + n), s->chunk);
  s->at += n;
  in->next = s->chunk;
  in->end = s->chunk + n;
  return true;
}

TEST(BestStream, ReadsTheInputInAnyPiecesAndWritesTheSameStream) {
  const Bytes input = joined(text(3 * kBlock + 100), binary(20000));
  TrickleSource source;
  source.data = &input;
  source.at = 0;
  source.in = {source.chunk, source.chunk, trickle_refill, &source, nullptr};
  source.input = {&source.in, nullptr, nullptr};
  MemoryOutStream out;
  memory_out_init(&out, 64 << 20);
  ASSERT_TRUE(sixpack_best_encode_stream(&source.input, &out.out));
  Bytes stream(out.data, out.data + memory_out_size(&out));
  memory_out_release(&out);
  EXPECT_TRUE(stream == best(input));
  expect_round_trip(input, stream);
}

// A run long enough that one copy symbol becomes a child of the root: its
// weight grows while the root's does not, and the default stream's next other
// symbol carries the root past the halving weight, so its codes stop halving.
// The best stream breaks the run where the root lands on the halving weight.
TEST(BestRootWeight, NeverPassesOverTheHalvingWeight) {
  const Bytes input = joined(joined(Bytes(200000, 0), text(60000)), Bytes(150000, 0));
  Bytes plain_default;
  ASSERT_TRUE(compress_sixpack_buffer(input, &plain_default));
  ASSERT_GT(sixpack_reference::decode(plain_default).root_jumps_over_2000, 0);
  const Bytes stream = best(input);
  sixpack_reference::Decoded decoded = sixpack_reference::decode(stream);
  EXPECT_TRUE(decoded.bytes == input);
  EXPECT_EQ(decoded.root_jumps_over_2000, 0);
  EXPECT_GT(decoded.halvings, 0);
}

// Where the search pays: plenty of repeats that a lazy search does not take
// at their best. A bound set well within what the encoder reaches, so that it
// fails only when the search or the pricing stops working.
TEST(BestSize, TextComesOutWellBelowTheDefault) {
  const Bytes input = text(300000, 11);
  Bytes plain_default;
  ASSERT_TRUE(compress_sixpack_buffer(input, &plain_default));
  EXPECT_LT(static_cast<double>(best(input).size()),
            0.99 * static_cast<double>(plain_default.size()));
}

}  // namespace
