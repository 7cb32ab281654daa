// Payloads of real data, found on the machine at run time, for the codec
// benchmarks beside the generated ones.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

struct Payload {
  std::vector<uint8_t> bytes;  // empty when nothing was found
  std::string source;          // where the bytes came from
};

// C headers under /usr/include, concatenated in path order up to `limit` bytes.
// TOVRA_BENCH_TEXT names a file to take instead, so that two builds can be
// timed on the very same bytes. Made once per run.
const Payload& header_text(size_t limit);

// The build's own executables, libraries and object files (ELF and ar files
// under the build tree), concatenated in path order up to `limit` bytes;
// TOVRA_BENCH_BINARY names a file to take instead. Made once per run.
const Payload& build_binaries(size_t limit);
