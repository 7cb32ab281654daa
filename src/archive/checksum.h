// The 32-bit position-weighted sum that every integrity value of an archive uses.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "common/stream.h"

// The positions of the cycle of shifts: a byte's shift depends on its offset
// modulo this.
constexpr int kChecksumPositions = 24;

// A run of bytes, continuing from `sum` and `counter`: the one entry that
// every copy and every sink checksums its bytes with, in flight.
uint32_t checksum_bytes(uint32_t sum, const uint8_t* data, size_t size, uint16_t* counter);
// All bytes from the current position to the end of the file.
uint32_t stream_checksum(FILE* file);
// The whole file into `sum`; false (nothing read) when it cannot be opened or
// is not a regular file.
bool file_checksum(const char* path, uint32_t* sum);

// A sum in progress, with the number of bytes it covers.
struct ChecksumState {
  uint32_t sum;
  uint16_t counter;
  uint64_t count;
};
inline void checksum_start(ChecksumState* state) {
  state->sum = 0;
  state->counter = 0;
  state->count = 0;
}
inline void checksum_add(ChecksumState* state, const uint8_t* data, size_t size) {
  state->sum = checksum_bytes(state->sum, data, size, &state->counter);
  state->count += size;
}

// A sink that checksums and counts what passes through it, then hands it on
// to `next` (nullptr: the bytes go nowhere).
constexpr size_t kChecksumSinkBuffer = 65536;
struct ChecksumOutStream {
  OutStream out;
  OutStream* next;
  ChecksumState state;
  uint8_t buffer[kChecksumSinkBuffer];
};
void checksum_out_init(ChecksumOutStream* stream, OutStream* next);
// Sums what is still buffered and hands it on; the state then covers every byte.
void checksum_out_finish(ChecksumOutStream* stream);
