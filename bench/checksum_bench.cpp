// Throughput of the checksum (GB/s, 10^9 bytes) at the CLI's flags and at the
// program's (-Os), in the SSE2 form and the portable one, against a
// byte-at-a-time loop as a yardstick.
#include <benchmark/benchmark.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archive/checksum.h"
#include "bench_support.h"
#include "reference/archive_forms.h"

// The same source built by bench/CMakeLists.txt with other flags and names.
uint32_t bench_checksum_os_bytes(uint32_t, const uint8_t*, size_t, uint16_t*);
uint32_t bench_checksum_portable_bytes(uint32_t, const uint8_t*, size_t, uint16_t*);
uint32_t bench_checksum_portable_os_bytes(uint32_t, const uint8_t*, size_t, uint16_t*);

namespace {

using ChecksumFn = uint32_t (*)(uint32_t, const uint8_t*, size_t, uint16_t*);

uint32_t byte_steps(uint32_t sum, const uint8_t* data, size_t size, uint16_t* counter) {
  for (size_t i = 0; i < size; ++i) sum = checksum_step(sum, data[i], counter);
  return sum;
}

// One table lookup, shift and add per byte, as the sum was computed before the
// columns.
uint32_t byte_loop(uint32_t sum, const uint8_t* data, size_t size, uint16_t* counter) {
  static const struct Table {
    uint8_t shift[24];
    Table() {
      for (unsigned i = 0; i < 24; ++i)
        shift[i] = static_cast<uint8_t>((i / 4 + 1 + 6 * (i % 4)) % 24);
    }
  } table;
  unsigned position = *counter;
  for (size_t i = 0; i < size; ++i) {
    position = position + 1 == 24 ? 0 : position + 1;
    sum += static_cast<uint32_t>(data[i]) << table.shift[position];
  }
  *counter = static_cast<uint16_t>(position);
  return sum;
}

// Runs `fn` over the first state.range(0) bytes (one past the start, so that
// loads are unaligned as they are in general) in one call per iteration; the
// result is checked against the one-byte step first.
void time_checksum(benchmark::State& state, ChecksumFn fn) {
  const size_t size = static_cast<size_t>(state.range(0));
  const uint8_t* data = random_bytes().data() + 1;
  uint16_t c1 = 5, c2 = 5;
  if (fn(0, data, size, &c1) != byte_steps(0, data, size, &c2) || c1 != c2) {
    state.SkipWithError("sum differs from the one-byte step");
    return;
  }
  for (auto _ : state) {
    uint16_t counter = 0;
    uint32_t sum = fn(0, data, size, &counter);
    benchmark::DoNotOptimize(sum);
  }
  const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(size);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["GB/s"] = benchmark::Counter(bytes / 1e9, benchmark::Counter::kIsRate);
}

void BM_Checksum(benchmark::State& state) { time_checksum(state, checksum_bytes); }
void BM_ChecksumOs(benchmark::State& state) { time_checksum(state, bench_checksum_os_bytes); }
void BM_ChecksumPortable(benchmark::State& state) {
  time_checksum(state, bench_checksum_portable_bytes);
}
void BM_ChecksumPortableOs(benchmark::State& state) {
  time_checksum(state, bench_checksum_portable_os_bytes);
}
void BM_ChecksumByteLoop(benchmark::State& state) { time_checksum(state, byte_loop); }

// The random bytes in a file with their one-byte-step sum, both made at the
// first call; the file is removed when the program ends.
struct SumFile {
  std::string path;
  bool written;
  uint32_t sum;
  SumFile()
      : path("/tmp/tovra-bench-" + std::to_string(getpid()) + ".sum"), written(false), sum(0) {
    const std::vector<uint8_t>& bytes = random_bytes();
    FILE* f = fopen(path.c_str(), "wb");
    written = f != nullptr && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f != nullptr) fclose(f);
    uint16_t counter = 0;
    sum = byte_steps(0, bytes.data(), bytes.size(), &counter);
  }
  ~SumFile() { remove(path.c_str()); }
};

// A whole file in the page cache, read in blocks as the program reads it.
void BM_FileChecksum(benchmark::State& state) {
  static const SumFile file;
  if (!file.written) {
    state.SkipWithError("cannot write the input file");
    return;
  }
  uint32_t sum = 0;
  if (!file_checksum(file.path.c_str(), &sum) || sum != file.sum)
    state.SkipWithError("sum differs from the one-byte step");
  for (auto _ : state) {
    file_checksum(file.path.c_str(), &sum);
    benchmark::DoNotOptimize(sum);
  }
  const double total =
      static_cast<double>(state.iterations()) * static_cast<double>(random_bytes().size());
  state.SetBytesProcessed(static_cast<int64_t>(total));
  state.counters["GB/s"] = benchmark::Counter(total / 1e9, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FileChecksum)->Unit(benchmark::kMillisecond)->UseRealTime();

// 16 KiB is the block that file_checksum reads (in cache); 64 MiB comes from memory.
void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(16 << 10)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_Checksum)->Apply(sizes);
BENCHMARK(BM_ChecksumOs)->Apply(sizes);
BENCHMARK(BM_ChecksumPortable)->Apply(sizes);
BENCHMARK(BM_ChecksumPortableOs)->Apply(sizes);
BENCHMARK(BM_ChecksumByteLoop)->Apply(sizes);

}  // namespace
