// A bounded pipe between two threads: a decoder writes into its OutStream,
// a reader takes the bytes from its InStream. So a solid body is decoded once,
// as it is walked, in a few blocks of memory whatever its size.
#pragma once

#include <stdint.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "common/stream.h"

class BytePipe {
 public:
  BytePipe();
  BytePipe(const BytePipe&) = delete;
  BytePipe& operator=(const BytePipe&) = delete;

  OutStream* writer() { return &writer_; }
  InStream* reader() { return &reader_; }
  // The writer is done: the reader sees the end once the pipe is empty.
  void close_writer();
  // The reader wants no more: the writer's bytes are dropped from now on, so
  // it runs to its end without blocking.
  void close_reader();

 private:
  static constexpr size_t kBlock = 65536;
  static constexpr size_t kBlocks = 4;

  static void drain(OutStream* out);
  static bool refill(InStream* in);
  void hand_over(size_t filled);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<uint8_t> blocks_[kBlocks];
  size_t filled_[kBlocks] = {};
  size_t head_ = 0;   // the next block the reader takes
  size_t count_ = 0;  // blocks full and not yet taken
  size_t writing_ = 0;
  bool reading_ = false;  // the reader holds the block at head_
  bool writer_closed_ = false;
  bool reader_closed_ = false;
  OutStream writer_;
  InStream reader_;
};
