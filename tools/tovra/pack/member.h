// One member of `pack`, as a thread of the pool handles it: its file read
// as an encoder's input, compressed into a spool with the method the plan
// asks for, or left to the writer to store.
#pragma once

#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>

#include "archive/checksum.h"
#include "methods/encoders.h"
#include "tovra/pack/plan.h"
#include "tovra/shared/spool.h"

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

struct PackedMember {
  bool store = true;  // copied from its file as it is, by the writer
  int16_t method = 0;
  std::unique_ptr<Spool> spool;  // the stored bytes of a compressed member
  uint32_t content_checksum = 0;
  std::string error;  // "FILE: reason"
};

// Compresses the member as the plan asks. A failure comes back in `error`;
// `done` follows the bytes read, and `cancelled` ends the work early.
PackedMember pack_member(const PackPlan& plan, const PackMember& member,
                         const std::string& spool_directory, std::atomic<uint64_t>* done,
                         const std::atomic<bool>* cancelled);
