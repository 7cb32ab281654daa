#include "methods/encoders.h"

#include "methods/registry.h"
#include "methods/rle/rle_encoder.h"
#include "methods/sixpack/compressor.h"

bool encode_buffer(int16_t method, const std::vector<uint8_t>& input,
                   std::vector<uint8_t>* output) {
  switch (method) {
    // Each method with an encoder adds its case here.
    case kMethodSixpack:
      return compress_sixpack_buffer(input, output);
    case kMethodZeroEscapeRle:
      encode_zero_escape_rle(input, output);
      return true;
    case kMethodEscapeByteRle:
      encode_escape_byte_rle(input, output);
      return true;
    default:
      (void)input;
      (void)output;
      return false;
  }
}
