// The descriptor output stream (the program's decoder destinations, the CLI's
// member files and pack's body) and the copy of the rest of a stream.
#include "common/stream.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes pattern(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

// What the observer saw, block by block.
struct Seen {
  Bytes bytes;
  int blocks = 0;
};
void observe(void* observer, const uint8_t* data, size_t size) {
  Seen* seen = static_cast<Seen*>(observer);
  seen->bytes.insert(seen->bytes.end(), data, data + size);
  ++seen->blocks;
}

struct Case {
  const char* name;
  size_t size;      // bytes written
  size_t capacity;  // of the caller's buffer
  int64_t offset;   // -1: write(2); else pwrite(2) from there
};

// Shown by its name in test output, not as bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class DescriptorOut : public ::testing::TestWithParam<Case> {};

// Every byte reaches the file where it belongs, the observer sees them all in
// order, and the position counts them, buffered ones included.
TEST_P(DescriptorOut, WritesEveryByteInOrder) {
  const Case& c = GetParam();
  TempDir dir;
  const std::string head = "HEAD:";
  dir.write("out", head);
  int fd = open(dir.path("out").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  if (c.offset < 0) {
    ASSERT_EQ(lseek(fd, 0, SEEK_END), static_cast<off_t>(head.size()));
  }
  Bytes buffer(c.capacity);
  DescriptorOutStream stream;
  if (c.offset < 0)
    descriptor_out_init(&stream, fd, buffer.data(), buffer.size());
  else
    descriptor_out_init_at(&stream, fd, c.offset, buffer.data(), buffer.size());
  Seen seen;
  stream.observe = observe;
  stream.observer = &seen;
  const Bytes data = pattern(c.size);
  // A byte at a time, then in blocks of uneven sizes.
  size_t at = 0;
  for (; at < data.size() && at < 5; ++at) stream_put(&stream.out, data[at]);
  for (size_t step = 1; at < data.size(); step = step * 3 + 1) {
    size_t n = std::min(step, data.size() - at);
    stream_write(&stream.out, data.data() + at, n);
    at += n;
    EXPECT_EQ(descriptor_out_position(&stream), at);
  }
  EXPECT_TRUE(descriptor_out_finish(&stream));
  EXPECT_EQ(stream.error, 0);
  EXPECT_EQ(stream.drained, c.size);
  EXPECT_EQ(seen.bytes, data);
  EXPECT_EQ(seen.blocks, static_cast<int>((c.size + c.capacity - 1) / c.capacity));
  // pwrite leaves the descriptor's own position alone.
  if (c.offset >= 0) {
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
  }
  close(fd);
  std::string expected = head;
  if (c.offset >= 0) expected.resize(static_cast<size_t>(c.offset), '\0');
  expected.append(data.begin(), data.end());
  EXPECT_EQ(dir.read("out"), expected);
}

const Case kCases[] = {
    {"nothing", 0, 64, -1},
    {"less_than_the_buffer", 40, 64, -1},
    {"whole_buffers", 256, 64, -1},
    {"many_buffers_and_a_rest", 10000, 64, -1},
    {"at_an_offset", 10000, 64, 3},
    {"past_the_end_of_the_file", 100, 1024, 4096},
    {"at_the_end_of_the_file", 5000, 4096, 5},
};

INSTANTIATE_TEST_SUITE_P(Shapes, DescriptorOut, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& c) {
                           return std::string(c.param.name);
                         });

// A full disk stays full: after the first failed write nothing more is
// written or observed, the reason is kept, and the bytes are still counted.
TEST(DescriptorOutFailure, StopsAtTheFirstFailedWrite) {
  int fd = open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  uint8_t buffer[16];
  DescriptorOutStream stream;
  descriptor_out_init(&stream, fd, buffer, sizeof buffer);
  Seen seen;
  stream.observe = observe;
  stream.observer = &seen;
  const Bytes data = pattern(100);
  stream_write(&stream.out, data.data(), data.size());
  EXPECT_FALSE(descriptor_out_finish(&stream));
  EXPECT_EQ(stream.error, ENOSPC);
  EXPECT_EQ(seen.blocks, 1);  // the block whose write failed, and no other
  EXPECT_EQ(descriptor_out_position(&stream), data.size());
  close(fd);
}

TEST(DescriptorOutFailure, PositionalWriteToAReadOnlyDescriptor) {
  TempDir dir;
  dir.write("out", "x");
  int fd = open(dir.path("out").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  uint8_t buffer[8];
  DescriptorOutStream stream;
  descriptor_out_init_at(&stream, fd, 0, buffer, sizeof buffer);
  stream_write(&stream.out, reinterpret_cast<const uint8_t*>("abcdefghij"), 10);
  EXPECT_FALSE(descriptor_out_finish(&stream));
  EXPECT_EQ(stream.error, EBADF);
  close(fd);
  EXPECT_EQ(dir.read("out"), "x");
}

// An input that hands out its bytes a few at a time.
struct ChunkedIn {
  InStream in;
  const Bytes* data;
  size_t at;
  size_t chunk;
  static bool refill(InStream* in) {
    ChunkedIn* c = static_cast<ChunkedIn*>(in->context);
    if (c->at == c->data->size()) return false;
    size_t n = std::min(c->chunk, c->data->size() - c->at);
    in->next = c->data->data() + c->at;
    in->end = in->next + n;
    c->at += n;
    c->chunk = c->chunk % 7 + 1;
    return true;
  }
};

TEST(StreamCopy, CopiesTheRestWhateverTheBlocks) {
  const Bytes data = pattern(3000);
  ChunkedIn source{{nullptr, nullptr, ChunkedIn::refill, nullptr, nullptr}, &data, 0, 3};
  source.in.context = &source;
  // What was read before is not copied.
  uint8_t first[10];
  ASSERT_EQ(stream_read(&source.in, first, sizeof first), sizeof first);
  MemoryOutStream out;
  memory_out_init(&out, 1 << 20);
  stream_copy(&source.in, &out.out);
  EXPECT_EQ(Bytes(out.data, out.data + memory_out_size(&out)),
            Bytes(data.begin() + sizeof first, data.end()));
  EXPECT_EQ(stream_get(&source.in), -1);
  memory_out_release(&out);
}

TEST(StreamCopy, EmptyInput) {
  MemoryInStream in;
  memory_in_init(&in, nullptr, 0);
  MemoryOutStream out;
  memory_out_init(&out, 16);
  stream_copy(&in.in, &out.out);
  EXPECT_EQ(memory_out_size(&out), 0u);
  memory_out_release(&out);
}

}  // namespace
