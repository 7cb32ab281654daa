// Fuzz target for the run-length decoders. The first byte picks the method
// (even: 1, odd: 2), the rest is the stream. Whatever the stream, decoding
// ends, stays within its buffers and reports success, or a failure with the
// words of a premature end; output is capped. The same
// bytes taken as plain data, and a small decoded output, come back through both
// encoders.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "common/console.h"
#include "common/stream.h"
#include "methods/rle/decoder.h"
#include "methods/rle/encoder.h"

namespace {

constexpr size_t kOutputCap = 1 << 20;
// Decoded outputs up to this size are also sent through the encoders.
constexpr size_t kRoundTripLimit = 1 << 16;

const Console kSilent = silent_console();

// Decodes into `kept` (up to the cap).
DecodeResult decode(StreamDecoder core, const uint8_t* data, size_t size,
                    std::vector<uint8_t>* kept, bool* capped) {
  MemoryInStream in;
  MemoryOutStream out;
  memory_in_init(&in, data, size);
  memory_out_init(&out, kOutputCap);
  DecodeResult result = core(&kSilent, &in.in, static_cast<int64_t>(size), &out.out);
  kept->assign(out.data, out.data + memory_out_size(&out));
  *capped = out.dropped > 0 || memory_out_size(&out) == kOutputCap;
  memory_out_release(&out);
  return result;
}

bool premature_end(DecodeMessage m) {
  return m == DecodeMessage::kRleCodeCut || m == DecodeMessage::kRlePacketCut ||
         m == DecodeMessage::kEscapeRleCodeCut || m == DecodeMessage::kEscapeRlePacketCut;
}

void round_trip(StreamDecoder core,
                bool (*encode)(const std::vector<uint8_t>&, std::vector<uint8_t>*),
                const std::vector<uint8_t>& plain) {
  std::vector<uint8_t> stream, back;
  if (!encode(plain, &stream)) abort();
  bool capped = false;
  if (decode(core, stream.data(), stream.size(), &back, &capped).status != kDecodeDone ||
      back != plain)
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  StreamDecoder core = (data[0] & 1) == 0 ? zero_escape_rle_decode : escape_byte_rle_decode;
  std::vector<uint8_t> output;
  bool capped = false;
  DecodeResult result = decode(core, data + 1, size - 1, &output, &capped);
  bool done = result.status == kDecodeDone && result.message == DecodeMessage::kNone;
  bool cut = result.status == kDecodeFailed && premature_end(result.message);
  if (!done && !cut) abort();
  std::vector<uint8_t> plain(data + 1, data + size);
  round_trip(zero_escape_rle_decode, encode_zero_escape_rle, plain);
  round_trip(escape_byte_rle_decode, encode_escape_byte_rle, plain);
  if (!capped && output.size() <= kRoundTripLimit) {
    round_trip(zero_escape_rle_decode, encode_zero_escape_rle, output);
    round_trip(escape_byte_rle_decode, encode_escape_byte_rle, output);
  }
  return 0;
}
