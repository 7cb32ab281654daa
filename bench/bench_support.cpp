#include "bench_support.h"

#include <stdio.h>
#include <unistd.h>

#include <string>

#include "methods/registry.h"

namespace {

void silent_write(void*, int, const char*, size_t) {}
void silent_flush(void*) {}
int no_key(void*) { return -1; }

}  // namespace

const ConsoleHooks kSilentConsole = {silent_write, silent_flush, no_key, nullptr};

void time_decode_file(benchmark::State& state, int16_t method, const std::vector<uint8_t>& stream,
                      uint64_t output_size) {
  std::string base = "/tmp/tovra-bench-" + std::to_string(getpid());
  std::string source = base + ".src", destination = base + ".out";
  FILE* f = fopen(source.c_str(), "wb");
  fwrite(stream.data(), 1, stream.size(), f);
  fclose(f);
  console_set_hooks(&kSilentConsole);
  for (auto _ : state) {
    if (decode_file(method, source.c_str(), destination.c_str()) != 0)
      state.SkipWithError("decode failed");
  }
  console_set_hooks(nullptr);
  remove(source.c_str());
  remove(destination.c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * output_size));
}
