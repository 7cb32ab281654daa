// Speed of the search for the archive's letters (GB/s, 10^9 bytes) over inputs
// that do not hold them: find_magic in memory, scan_for_archive on a file.
#include <benchmark/benchmark.h>
#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "archive/scan.h"
#include "bench_support.h"

namespace {

constexpr size_t kInputSize = 64 << 20;

enum Input { kRandom, kZeros, kFirstLetterOnly, kFirstLetterEveryOther };
const char* const kInputNames[] = {"random", "zeros", "first_letter_only",
                                   "first_letter_every_other"};

// Random bytes hold the first letter once in 256 bytes; a run of nothing but
// the first letter is a near miss at every offset, and the first letter at
// every other offset one at every second. Each is made once, at its first
// call; kInputSize bytes from the start.
const uint8_t* input_bytes(Input input) {
  if (input == kRandom) return random_bytes().data();
  static std::vector<uint8_t> made[kFirstLetterEveryOther + 1];
  std::vector<uint8_t>& b = made[input];
  if (b.empty()) {
    b.assign(kInputSize, 0);
    if (input == kFirstLetterOnly || input == kFirstLetterEveryOther) {
      const size_t step = input == kFirstLetterOnly ? 1 : 2;
      for (size_t i = 0; i < b.size(); i += step) b[i] = static_cast<uint8_t>(archive_magic()[0]);
    }
  }
  return b.data();
}

// The input in a (nameless) temporary file, written when the input changes:
// Google Benchmark makes every call for one input before the next input's.
// Null when it cannot be written.
FILE* input_file(Input input) {
  static FILE* file = nullptr;
  static int written = -1;
  if (written != input) {
    if (file != nullptr) fclose(file);
    written = input;
    file = tmpfile();
    if (file != nullptr &&
        (fwrite(input_bytes(input), 1, kInputSize, file) != kInputSize || fflush(file) != 0)) {
      fclose(file);
      file = nullptr;
    }
  }
  return file;
}

void report(benchmark::State& state) {
  const double bytes = static_cast<double>(state.iterations()) * kInputSize;
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["GB/s"] = benchmark::Counter(bytes / 1e9, benchmark::Counter::kIsRate);
}

void BM_FindMagic(benchmark::State& state) {
  const Input input = static_cast<Input>(state.range(0));
  state.SetLabel(kInputNames[input]);
  const uint8_t* bytes = input_bytes(input);
  if (find_magic(bytes, kInputSize, 0) != -1) {
    state.SkipWithError("the input holds the letters");
    return;
  }
  for (auto _ : state) {
    int64_t at = find_magic(bytes, kInputSize, 0);
    benchmark::DoNotOptimize(at);
  }
  report(state);
}

// From a file in the page cache, block by block, as the program reads
// itself.
void BM_ScanForArchive(benchmark::State& state) {
  const Input input = static_cast<Input>(state.range(0));
  state.SetLabel(kInputNames[input]);
  FILE* file = input_file(input);
  if (file == nullptr) {
    state.SkipWithError("cannot write the input file");
    return;
  }
  const ByteSource source = fd_byte_source(fileno(file), static_cast<int64_t>(kInputSize));
  if (scan_for_archive(&source, 0, source.size) != -1)
    state.SkipWithError("the input holds the letters");
  for (auto _ : state) {
    int64_t at = scan_for_archive(&source, 0, source.size);
    benchmark::DoNotOptimize(at);
  }
  report(state);
}

BENCHMARK(BM_FindMagic)->DenseRange(kRandom, kFirstLetterEveryOther)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanForArchive)
    ->DenseRange(kRandom, kFirstLetterEveryOther)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
