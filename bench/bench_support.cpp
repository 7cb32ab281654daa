/*
 * Supplies the benchmarks with a muted console, shared input bytes, a timed file-to-file decode
 * and an output sink that only counts. The sink works by rewinding: each drain adds the buffer's
 * fill to a running count and hands the same buffer back, so a total is that count plus what lies
 * undrained.
 */
#include "bench_support.h"

#include <stdio.h>
#include <unistd.h>

#include <random>
#include <string>

#include "methods/method_table.h"
#include "sfx/file_env.h"
#include "sfx/run_context.h"

const Console* silent() {
  static const Console console = silent_console();
  return &console;
}

const std::vector<uint8_t>& random_bytes() {
  static const std::vector<uint8_t> bytes = [] {
    std::mt19937 rng(1);
    // The extra byte lets a caller start one past the beginning and still have 64 MiB to read.
    std::vector<uint8_t> b((64 << 20) + 1);
    for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
    return b;
  }();
  return bytes;
}

void time_decode_file(benchmark::State& state, int16_t method, const std::vector<uint8_t>& stream,
                      uint64_t output_size) {
  // The process id keeps two benchmark programs running at once from sharing files.
  std::string base = "/tmp/tovra-bench-" + std::to_string(getpid());
  std::string source = base + ".src", destination = base + ".out";
  FILE* f = fopen(source.c_str(), "wb");
  fwrite(stream.data(), 1, stream.size(), f);
  fclose(f);
  // Static: the run's registry and buffers stay off the stack, as in the program.
  static RunContext run;
  run_context_init(&run, *silent());
  for (auto _ : state) {
    if (decode_file(&run.file_env, method, source.c_str(), destination.c_str()).status !=
        kDecodeDone)
      state.SkipWithError("decode failed");
  }
  remove(source.c_str());
  remove(destination.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * output_size));
}

namespace {

void counting_drain(OutStream* out) {
  CountingOutStream* s = static_cast<CountingOutStream*>(out->context);
  s->counted += static_cast<uint64_t>(out->next - s->buffer);
  out->next = s->buffer;
  out->end = s->buffer + sizeof s->buffer;
}

}  // namespace

void counting_out_init(CountingOutStream* stream) {
  stream->counted = 0;
  stream->out.next = stream->buffer;
  stream->out.end = stream->buffer + sizeof stream->buffer;
  stream->out.drain = counting_drain;
  // The stream now holds pointers into itself, so initialise it where it will stay: a copy would
  // still drain into the original.
  stream->out.context = stream;
}

uint64_t counting_out_total(const CountingOutStream* stream) {
  return stream->counted + static_cast<uint64_t>(stream->out.next - stream->buffer);
}
