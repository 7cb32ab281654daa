// A file read as an encoder's input, front to back and again after a rewind,
// with its content checksum taken on the way: what pack compresses a member
// from and encode a stream.
#pragma once

#include <stdint.h>

#include <atomic>

#include "archive/checksum.h"
#include "methods/encoder_input.h"

class Spool;

constexpr size_t kReadBlock = 1 << 16;

// Reads `size` bytes of `fd` from its start, once or again after a rewind.
// The content checksum covers each byte once, on the first pass that reaches
// it; `done` follows that pass for the progress line.
struct FileSource {
  EncoderInput input{};
  InStream in{};
  int fd = -1;
  int64_t size = 0;
  int64_t offset = 0;  // of the next read
  int64_t summed = 0;  // bytes the checksum covers
  ChecksumState content{};
  std::atomic<uint64_t>* done = nullptr;
  const std::atomic<bool>* cancelled = nullptr;
  const Spool* stop = nullptr;  // the input ends once this spool is over its limit
  bool shrank = false;          // the file ended before `size` bytes
  int error = 0;
  uint8_t buffer[kReadBlock];

  static bool refill(InStream* in);
  static bool rewind(EncoderInput* input);

  FileSource(int file, int64_t bytes);
};
