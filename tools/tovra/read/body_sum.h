// The body checksum taken from the blocks the members are read from, so that
// the archive is read once: the walk (or a solid body's decoder) reads the
// body through stream(), which sums every byte it hands out or passes over,
// in order; a member that a job reads by itself (a plain body read side by
// side) is claimed, so that the walk passes over it without a read and the
// job sums it. Only what nobody reads (members passed over, what lies behind
// the library) is read for the sum alone.
#pragma once

#include <stdint.h>

#include <atomic>
#include <memory>

#include "common/byte_source.h"
#include "common/stream.h"
#include "tovra/read/input.h"

class BodySum;

// A member's data read from the file by a job of its own, added to the body
// sum as they pass.
class SummedMember {
 public:
  SummedMember(BodySum* body, const ArchiveInput& input, int64_t begin, int64_t end);
  SummedMember(const SummedMember&) = delete;
  SummedMember& operator=(const SummedMember&) = delete;
  InStream* in() { return &in_; }
  // Reads what the job left and adds the part to the body sum.
  void finish();

 private:
  static bool refill(InStream* in);

  BodySum* body_;
  InStream in_{};
  uint32_t sum_ = 0;
  uint16_t counter_;
  RangeInStream range_;
};

class BodySum {
 public:
  explicit BodySum(const ArchiveInput& input);
  BodySum(const BodySum&) = delete;
  BodySum& operator=(const BodySum&) = delete;

  // The body, for the walk or the solid body's decoder.
  InStream* stream() { return &in_; }
  // [begin, end) of the file, which the walk has reached, is read and summed
  // by a job of its own (a SummedMember), and the walk passes over it; false
  // when the walk is elsewhere, and then sums it itself.
  bool claim(int64_t begin, int64_t end);
  // Sums what was not read (after the walk; for a solid body, after its
  // decoder has ended).
  void finish();
  // After finish() and the end of every claimed member's job.
  bool fails() const { return own_ + parts_.load() != expected_; }

 private:
  friend class SummedMember;
  static bool refill(InStream* in);
  static bool seek(InStream* in, int64_t count);
  // Sums the body up to `at`: from the block where it holds the bytes, else
  // read for the sum (the block is then used up).
  void sum_to(int64_t at);
  void add(const uint8_t* data, size_t size);

  InStream in_{};
  ByteSource source_;
  int64_t begin_;   // of the body in the file
  int64_t end_;     // of the body
  int64_t next_;    // where the next block is read
  int64_t block_;   // where the block in the buffer lies
  int64_t summed_;  // the sum covers the body up to here (claimed parts by their jobs)
  uint32_t expected_;
  uint32_t own_ = 0;
  std::atomic<uint32_t> parts_{0};
  std::unique_ptr<uint8_t[]> buffer_;
};
