// The encoders as stream cores: the same stream whatever the blocks their
// input comes in (stretches of equal bytes and SIXPACK's look-ahead run
// across refills), read again from the start when a first pass needs it.
#include "methods/encoders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "methods/method_table.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Hands out `data` in blocks of `block` bytes; counts the passes made.
struct BlockInput {
  EncoderInput input{};
  InStream in{};
  const Bytes* data = nullptr;
  size_t block = 1;
  size_t at = 0;
  int passes = 1;
  bool can_rewind = true;

  static bool refill(InStream* in) {
    BlockInput* b = static_cast<BlockInput*>(in->context);
    if (b->at >= b->data->size()) return false;
    size_t n = std::min(b->block, b->data->size() - b->at);
    in->next = b->data->data() + b->at;
    in->end = in->next + n;
    b->at += n;
    return true;
  }
  static bool rewind(EncoderInput* input) {
    BlockInput* b = static_cast<BlockInput*>(input->context);
    if (!b->can_rewind) return false;
    b->at = 0;
    b->in.next = b->in.end = nullptr;
    ++b->passes;
    return true;
  }
  BlockInput(const Bytes* bytes, size_t size) : data(bytes), block(size) {
    in.refill = refill;
    in.context = this;
    input.in = &in;
    input.rewind = rewind;
    input.context = this;
  }
};

Bytes encode_in_blocks(int16_t method, const Bytes& data, size_t block, int* passes = nullptr) {
  BlockInput source(&data, block);
  MemoryOutStream out;
  memory_out_init(&out, SIZE_MAX);
  EXPECT_TRUE(find_encoder(method)(&source.input, &out.out));
  Bytes stream(out.data, out.data + memory_out_size(&out));
  memory_out_release(&out);
  if (passes != nullptr) *passes = source.passes;
  return stream;
}

// Stretches that cross every block boundary, literals, escapes, long runs.
Bytes mixed_input() {
  Bytes data;
  uint32_t x = 7;
  while (data.size() < 40000) {
    x = x * 1103515245u + 12345u;
    uint8_t value = static_cast<uint8_t>((x >> 24) % 4 == 0 ? x >> 16 : (x >> 16) % 3);
    size_t run = (x >> 8) % 5 == 0 ? 1 + (x >> 4) % 700 : 1 + (x >> 4) % 3;
    data.insert(data.end(), run, value);
  }
  return data;
}

TEST(EncoderStreams, BlocksOfAnySizeGiveTheStreamOfTheWhole) {
  const Bytes data = mixed_input();
  for (int16_t method : {kMethodSixpack, kMethodZeroEscapeRle, kMethodEscapeByteRle}) {
    SCOPED_TRACE("method " + std::to_string(method));
    Bytes whole;
    ASSERT_TRUE(encode_buffer(method, data, &whole));
    for (size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{253}, size_t{4096}}) {
      SCOPED_TRACE("blocks of " + std::to_string(block));
      EXPECT_TRUE(encode_in_blocks(method, data, block) == whole);
    }
  }
}

// Method 2 reads its input twice (the escape is chosen on the first pass),
// the others once; an empty input needs no second pass.
TEST(EncoderStreams, PassesOverTheInput) {
  const Bytes data = mixed_input();
  const Bytes empty;
  struct Case {
    int16_t method;
    const Bytes* input;
    int passes;
  };
  const Case cases[] = {
      {kMethodSixpack, &data, 1},
      {kMethodZeroEscapeRle, &data, 1},
      {kMethodEscapeByteRle, &data, 2},
      {kMethodEscapeByteRle, &empty, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("method " + std::to_string(c.method) + ", " + std::to_string(c.input->size()));
    int passes = 0;
    encode_in_blocks(c.method, *c.input, 100, &passes);
    EXPECT_EQ(passes, c.passes);
  }
}

TEST(EncoderStreams, AnInputThatCannotBeReadAgainFailsMethod2Only) {
  const Bytes data = mixed_input();
  for (int16_t method : {kMethodSixpack, kMethodZeroEscapeRle, kMethodEscapeByteRle}) {
    SCOPED_TRACE("method " + std::to_string(method));
    BlockInput source(&data, 512);
    source.can_rewind = false;
    MemoryOutStream out;
    memory_out_init(&out, SIZE_MAX);
    EXPECT_EQ(find_encoder(method)(&source.input, &out.out), method != kMethodEscapeByteRle);
    memory_out_release(&out);
  }
}

// Only the methods the writer can produce have an encoder.
TEST(EncoderStreams, EncodersOfTheTable) {
  int count = 0;
  const MethodInfo* rows = method_rows(&count);
  std::vector<int16_t> with;
  for (int i = 0; i < count; ++i)
    if (find_encoder(rows[i].number) != nullptr) with.push_back(rows[i].number);
  EXPECT_EQ(with,
            (std::vector<int16_t>{kMethodSixpack, kMethodZeroEscapeRle, kMethodEscapeByteRle}));
  Bytes out{1, 2, 3};
  EXPECT_FALSE(encode_buffer(kMethodWindow, Bytes{1}, &out));
  EXPECT_FALSE(encode_buffer(kMethodStored, Bytes{1}, &out));
}

}  // namespace
