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
#include "tovra/shared/file_source.h"
#include "tovra/shared/spool.h"

// A member's compressed bytes are kept in memory up to this, then in a file.
constexpr size_t kSpoolMemory = 1 << 20;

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
