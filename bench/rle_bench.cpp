// Decode throughput of the run-length methods 1 and 2, in MB/s of output, on
// generated inputs encoded by the system's own encoders.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/console.h"
#include "common/stream.h"
#include "methods/method_table.h"
#include "methods/rle/decoder.h"
#include "methods/rle/encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kInputSize = 8 << 20;

// Stretches of equal bytes with lengths from `shortest` to `longest`; values
// from the whole byte range, or from a text alphabet.
Bytes stretches(size_t shortest, size_t longest, bool text, uint32_t seed) {
  // The terminating zero is left out of the draw by the `sizeof kLetters - 1` below.
  static const char kLetters[] = "etaoinshrdlu cmfwypvbgkjqxz ETAOIN.,\n";
  std::mt19937 rng(seed);
  Bytes b;
  // The last stretch starts below kInputSize and so overshoots by less than `longest`; the reserve
  // covers that without a reallocation.
  b.reserve(kInputSize + longest);
  while (b.size() < kInputSize) {
    // Both ends are included: for 4 to 8 the remainder is taken by 5, giving 4 + 0 to 4 + 4.
    size_t length = shortest + rng() % (longest - shortest + 1);
    uint8_t value = text ? static_cast<uint8_t>(kLetters[rng() % (sizeof kLetters - 1)])
                         : static_cast<uint8_t>(rng());
    // Two neighbouring stretches can draw the same value, so a run in the data may be longer than
    // `longest`.
    b.insert(b.end(), length, value);
  }
  b.resize(kInputSize);
  return b;
}

// Mostly zeros with scattered bytes, as in executables and tables.
Bytes sparse(uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(kInputSize, 0);
  // Steps of 1 to 16, 8.5 on average, so about one byte in eight or nine is overwritten; the value
  // drawn may itself be zero.
  for (size_t i = 0; i < b.size(); i += 1 + rng() % 16) b[i] = static_cast<uint8_t>(rng());
  return b;
}

struct Input {
  const char* name;
  Bytes (*make)();
};

// The lambdas capture nothing and so convert to plain function pointers. The file benchmarks use
// entry 0, so a new first entry would change what they measure under the name "text".
const Input kInputs[] = {
    {"text", [] { return stretches(1, 1, true, 1); }},
    {"random", [] { return stretches(1, 1, false, 2); }},
    {"mixed_1_to_64", [] { return stretches(1, 64, false, 3); }},
    {"short_runs_4_to_8", [] { return stretches(4, 8, false, 4); }},
    {"long_runs_200_to_600", [] { return stretches(200, 600, false, 5); }},
    {"sparse", [] { return sparse(6); }},
};

void run_core(benchmark::State& state, StreamDecoder decode, bool (*encode)(const Bytes&, Bytes*),
              const Input& input) {
  // Making and encoding the input stay outside the loop and are not timed.
  Bytes plain = input.make();
  Bytes stream;
  encode(plain, &stream);
  // Static because the sink carries a 64 KiB buffer, which would otherwise sit on the stack.
  static CountingOutStream sink;
  for (auto _ : state) {
    // Decoding uses up the input and fills the sink, so both are set up afresh in each iteration.
    MemoryInStream in;
    memory_in_init(&in, stream.data(), stream.size());
    counting_out_init(&sink);
    DecodeResult result = decode(silent(), &in.in, static_cast<int64_t>(stream.size()), &sink.out);
    if (result.status != kDecodeDone || counting_out_total(&sink) != plain.size())
      state.SkipWithError("decoded wrongly");
    benchmark::DoNotOptimize(sink.buffer[0]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
  // Encoded size over plain size: below 1 the method saves space, above 1 the stream has grown.
  state.counters["ratio"] = static_cast<double>(stream.size()) / static_cast<double>(plain.size());
}

// The method table's file entry, file to file.
void run_file(benchmark::State& state, int16_t method, bool (*encode)(const Bytes&, Bytes*),
              const Input& input) {
  Bytes plain = input.make();
  Bytes stream;
  encode(plain, &stream);
  // The rate is given in decoded bytes, hence the plain size and not the stream's.
  time_decode_file(state, method, stream, plain.size());
}

void register_all() {
  for (const Input& input : kInputs) {
    // The lambda keeps a reference to the table entry and runs long after this loop has ended;
    // that works because kInputs has static storage.
    benchmark::RegisterBenchmark((std::string("BM_ZeroEscapeRleDecode/") + input.name).c_str(),
                                 [&input](benchmark::State& s) {
                                   run_core(s, zero_escape_rle_decode, encode_zero_escape_rle,
                                            input);
                                 })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_EscapeByteRleDecode/") + input.name).c_str(),
                                 [&input](benchmark::State& s) {
                                   run_core(s, escape_byte_rle_decode, encode_escape_byte_rle,
                                            input);
                                 })
        ->Unit(benchmark::kMillisecond);
  }
  // Timed by the wall clock, since a file-to-file decode also spends time waiting outside the
  // process's own CPU time.
  benchmark::RegisterBenchmark("BM_ZeroEscapeRleDecodeFile/text",
                               [](benchmark::State& s) {
                                 run_file(s, kMethodZeroEscapeRle, encode_zero_escape_rle,
                                          kInputs[0]);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_EscapeByteRleDecodeFile/text",
                               [](benchmark::State& s) {
                                 run_file(s, kMethodEscapeByteRle, encode_escape_byte_rle,
                                          kInputs[0]);
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

// The initialiser runs the registration before main, so the benchmarks are known when the library
// starts them. It must stay below kInputs, which is initialised first because it is defined first.
[[maybe_unused]] const int kRegistered = (register_all(), 0);

}  // namespace
