// Method 0: decode and compress throughput (MB/s of uncompressed bytes), the
// decoder's time per symbol and the compression ratio, with the default and
// the searching (--best) encoder, on text-like and random data generated here
// and on real text and binaries found on the machine.
#include <benchmark/benchmark.h>
#include <stdint.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "methods/sixpack/best_encoder.h"
#include "methods/sixpack/decoder.h"
#include "methods/sixpack/encoder.h"
#include "real_payloads.h"
#include "reference/sixpack_reference.h"

namespace {

constexpr size_t kInputSize = 4 << 20;

// The inputs, by the benchmarks' argument.
enum Kind { kText, kRandom, kHeaders, kBinaries };
const char* const kKindNames[] = {"text", "random", "headers", "binaries"};

// Throughput in MB/s (10^6 bytes) of uncompressed data, beside the MiB/s
// that Google Benchmark prints.
void report(benchmark::State& state, size_t input_size, int kind) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input_size));
  state.counters["MB/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * input_size) / 1e6, benchmark::Counter::kIsRate);
  std::string label = kKindNames[kind];
  if (kind == kHeaders) label += ": " + header_text(kInputSize).source;
  if (kind == kBinaries) label += ": " + build_binaries(kInputSize).source;
  state.SetLabel(label);
}

// What a user waits for, --best or the default: milliseconds per MB of input,
// timed around the benchmark's loop.
void report_time_per_mb(benchmark::State& state, std::chrono::steady_clock::time_point start,
                        size_t input_size) {
  double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.counters["ms/MB"] = ms / (static_cast<double>(state.iterations() * input_size) / 1e6);
}

// Prose-like lines: words of a fixed vocabulary drawn with a Zipf-like skew,
// capitals after a full stop, commas, line ends near 72 columns.
std::vector<uint8_t> make_text(size_t size) {
  // The seed fixes the engine's numbers, but the standard leaves the distributions' algorithms
  // open, so another standard library may give other text.
  std::mt19937 rng(1234);
  std::vector<std::string> words;
  std::uniform_int_distribution<int> length(2, 9), letter(0, 25);
  for (int i = 0; i < 3000; ++i) {
    std::string w;
    for (int n = length(rng); n > 0; --n) w += static_cast<char>('a' + letter(rng));
    words.push_back(w);
  }
  std::vector<double> weights;
  // Word i weighs 1/(i + 1): the first comes up twice as often as the second and 3000 times as
  // often as the last.
  for (size_t i = 0; i < words.size(); ++i) weights.push_back(1.0 / static_cast<double>(i + 1));
  std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
  std::uniform_int_distribution<int> punct(0, 15);
  std::vector<uint8_t> text;
  size_t column = 0;
  bool capital = true;
  while (text.size() < size) {
    // A copy, so that the capital and the punctuation do not get into the vocabulary.
    std::string w = words[pick(rng)];
    if (capital) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    capital = false;
    // One draw from 16 values decides: 0 ends the sentence, 1 adds a comma, so each follows about
    // one word in 16.
    int p = punct(rng);
    if (p == 0) {
      w += '.';
      capital = true;
    } else if (p == 1) {
      w += ',';
    }
    // The space is not counted here: at column 65 a word of 7 passes with 72, and the line ends at
    // 73.
    if (column + w.size() > 72) {
      text.push_back('\n');
      column = 0;
    } else if (column > 0) {
      text.push_back(' ');
      ++column;
    }
    text.insert(text.end(), w.begin(), w.end());
    column += w.size();
  }
  // Cuts the last word where the size falls, since the loop stops only after a whole word.
  text.resize(size);
  return text;
}

std::vector<uint8_t> make_random(size_t size) {
  std::mt19937_64 rng(99);
  std::vector<uint8_t> data(size);
  for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
  return data;
}

const std::vector<uint8_t>& input_for(int kind) {
  static const std::vector<uint8_t> text = make_text(kInputSize);
  static const std::vector<uint8_t> random = make_random(kInputSize);
  switch (kind) {
    case kText:
      return text;
    case kRandom:
      return random;
    case kHeaders:
      return header_text(kInputSize).bytes;
    default:
      return build_binaries(kInputSize).bytes;
  }
}

// False (and the benchmark skipped) when no such data was found here.
bool have_input(benchmark::State& state, const std::vector<uint8_t>& input) {
  if (!input.empty()) return true;
  state.SkipWithError("no such files on this machine");
  return false;
}

// The searching encoder (`--best`) on the same inputs as the default one.
void BM_SixpackBestCompress(benchmark::State& state) {
  const std::vector<uint8_t>& input = input_for(static_cast<int>(state.range(0)));
  if (!have_input(state, input)) return;
  std::vector<uint8_t> stream;
  compress_sixpack_best_buffer(input, &stream);
  // Its speed means something only for streams that decode to the input.
  sixpack_reference::Decoded plain = sixpack_reference::decode(stream);
  if (!plain.complete || plain.bytes != input) {
    state.SkipWithError("stream does not decode to the input");
    return;
  }
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    compress_sixpack_best_buffer(input, &stream);
    benchmark::DoNotOptimize(stream.data());
  }
  report_time_per_mb(state, start, input.size());
  report(state, input.size(), static_cast<int>(state.range(0)));
  state.counters["ratio"] = static_cast<double>(stream.size()) / static_cast<double>(input.size());
}

void BM_SixpackCompress(benchmark::State& state) {
  const std::vector<uint8_t>& input = input_for(static_cast<int>(state.range(0)));
  if (!have_input(state, input)) return;
  std::vector<uint8_t> stream;
  // Speed counts only for the very bytes the plain rendering writes.
  compress_sixpack_buffer(input, &stream);
  if (stream != sixpack_reference::compress(input)) {
    state.SkipWithError("stream differs from the plain compressor");
    return;
  }
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    compress_sixpack_buffer(input, &stream);
    benchmark::DoNotOptimize(stream.data());
  }
  report_time_per_mb(state, start, input.size());
  report(state, input.size(), static_cast<int>(state.range(0)));
  state.counters["ratio"] = static_cast<double>(stream.size()) / static_cast<double>(input.size());
}

void BM_SixpackDecode(benchmark::State& state) {
  const std::vector<uint8_t>& input = input_for(static_cast<int>(state.range(0)));
  if (!have_input(state, input)) return;
  std::vector<uint8_t> stream;
  compress_sixpack_buffer(input, &stream);
  // The stream must come back exactly before its speed means anything; the
  // plain decoder counts its symbols.
  sixpack_reference::Decoded plain = sixpack_reference::decode(stream);
  if (!plain.complete || plain.bytes != input) {
    state.SkipWithError("the plain decoder does not give the input back");
    return;
  }
  {
    static SixpackDecodeTree tree;
    MemoryInStream in;
    memory_in_init(&in, stream.data(), stream.size());
    MemoryOutStream out;
    memory_out_init(&out, input.size() + 1);
    int16_t status = expand_sixpack_stream(&in.in, &out.out, &tree);
    bool same = status == kSixpackComplete && memory_out_size(&out) == input.size() &&
                std::equal(input.begin(), input.end(), out.data);
    memory_out_release(&out);
    if (!same) {
      state.SkipWithError("round trip differs");
      return;
    }
  }
  static SixpackDecodeTree tree;
  for (auto _ : state) {
    MemoryInStream in;
    memory_in_init(&in, stream.data(), stream.size());
    static CountingOutStream sink;  // keeps nothing: the decoder's own speed
    counting_out_init(&sink);
    expand_sixpack_stream(&in.in, &sink.out, &tree);
    benchmark::DoNotOptimize(counting_out_total(&sink));
  }
  report(state, input.size(), static_cast<int>(state.range(0)));
  state.counters["ratio"] = static_cast<double>(stream.size()) / static_cast<double>(input.size());
  // Seconds per symbol, printed with its SI prefix ("31.2n" is 31.2 ns).
  state.counters["s/symbol"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(plain.symbols),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The step-by-step rendering that the tests check the codec against, on the
// same data: the yardstick for the figures above.
void BM_SixpackPlainDecode(benchmark::State& state) {
  const std::vector<uint8_t>& input = input_for(static_cast<int>(state.range(0)));
  if (!have_input(state, input)) return;
  std::vector<uint8_t> stream;
  compress_sixpack_buffer(input, &stream);
  for (auto _ : state) {
    sixpack_reference::Decoded plain = sixpack_reference::decode(stream);
    benchmark::DoNotOptimize(plain.bytes.data());
  }
  report(state, input.size(), static_cast<int>(state.range(0)));
}

void BM_SixpackPlainCompress(benchmark::State& state) {
  const std::vector<uint8_t>& input = input_for(static_cast<int>(state.range(0)));
  if (!have_input(state, input)) return;
  for (auto _ : state) {
    std::vector<uint8_t> stream = sixpack_reference::compress(input);
    benchmark::DoNotOptimize(stream.data());
  }
  report(state, input.size(), static_cast<int>(state.range(0)));
}

// Every input by its kind; the two real payloads are read once, at their first use.
void all_inputs(benchmark::internal::Benchmark* b) {
  for (int kind : {kText, kRandom, kHeaders, kBinaries}) b->Arg(kind);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SixpackDecode)->Apply(all_inputs);
BENCHMARK(BM_SixpackCompress)->Apply(all_inputs);
BENCHMARK(BM_SixpackBestCompress)->Apply(all_inputs);
BENCHMARK(BM_SixpackPlainDecode)->Apply(all_inputs);
BENCHMARK(BM_SixpackPlainCompress)->Apply(all_inputs);

}  // namespace
