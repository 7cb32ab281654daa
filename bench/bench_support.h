// What the codec benchmarks share.
#pragma once

#include <benchmark/benchmark.h>
#include <stdint.h>

#include <vector>

#include "common/console.h"
#include "common/stream.h"

// Progress lines are part of the decoders' work but not of what is measured:
// they go nowhere.
const Console* silent();

// 64 MiB and one byte more of std::mt19937 (seed 1) output, made once for the
// whole run: Google Benchmark calls each benchmark several times.
const std::vector<uint8_t>& random_bytes();

// Times decode_file(method) on `stream` written to a file, file to file (the
// page cache, no disk wait), through the program's own run and console gone
// silent; `output_size` is the decoded size, for MB/s.
void time_decode_file(benchmark::State& state, int16_t method, const std::vector<uint8_t>& stream,
                      uint64_t output_size);

// Keeps nothing but the number of bytes: a codec's own speed, without copying.
struct CountingOutStream {
  OutStream out;
  uint64_t counted;  // bytes drained so far
  uint8_t buffer[1 << 16];
};
void counting_out_init(CountingOutStream* stream);
// Every byte written so far, those still in the buffer included.
uint64_t counting_out_total(const CountingOutStream* stream);
