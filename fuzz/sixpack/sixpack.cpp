// Fuzz target for method 0. The bytes are decoded as a stream (it ends, stays
// within its buffers, and agrees with a plain step-by-step decoder, output
// capped); then they are taken as plain data, compressed (agreeing with the
// plain compressor on small inputs) and decoded back.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "common/stream.h"
#include "methods/sixpack/decoder.h"
#include "methods/sixpack/encoder.h"
#include "reference/sixpack_reference.h"

namespace {

constexpr size_t kOutputCap = 1 << 22;
// A stream expands at most 64 bytes per bit: beyond this size the plain
// decoder's uncapped output is not compared.
constexpr size_t kCompareDecodeLimit = 4096;
constexpr size_t kCompareCompressLimit = 4096;
constexpr size_t kRoundTripLimit = 1 << 16;

struct Decoded {
  int16_t status;
  std::vector<uint8_t> bytes;
  bool capped;
};

Decoded decode(SixpackDecodeTree* tree, const uint8_t* data, size_t size) {
  MemoryInStream in;
  MemoryOutStream out;
  memory_in_init(&in, data, size);
  memory_out_init(&out, kOutputCap);
  Decoded d;
  d.status = expand_sixpack_stream(&in.in, &out.out, tree);
  d.bytes.assign(out.data, out.data + memory_out_size(&out));
  d.capped = out.dropped > 0 || memory_out_size(&out) == kOutputCap;
  memory_out_release(&out);
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SixpackDecodeTree tree;
  Decoded fast = decode(&tree, data, size);
  if (fast.status != kSixpackComplete && fast.status != kSixpackCutShort) abort();
  if (size <= kCompareDecodeLimit && !fast.capped) {
    sixpack_reference::Decoded plain =
        sixpack_reference::decode(std::vector<uint8_t>(data, data + size));
    if (plain.complete != (fast.status == kSixpackComplete) || plain.bytes != fast.bytes) abort();
  }

  if (size > kRoundTripLimit) return 0;
  std::vector<uint8_t> input(data, data + size), stream;
  if (!compress_sixpack_buffer(input, &stream)) abort();
  if (size <= kCompareCompressLimit && stream != sixpack_reference::compress(input)) abort();
  Decoded back = decode(&tree, stream.data(), stream.size());
  if (back.status != kSixpackComplete || back.bytes != input) abort();
  return 0;
}
