/*
 * Finds a method's encoder in a table built from the shared method table, and runs it over bytes
 * in memory.
 */
#include "methods/encoders.h"

#include "methods/method_table.h"
#include "methods/rle/encoder.h"
#include "methods/sixpack/encoder.h"

namespace {

struct EncoderRow {
  int16_t number;
  StreamEncoder encode;
};

// Keeps two of the six columns: the number and the encoder.
#define TOVRA_ENCODE_ROW(number, tag, cli_name, core, file_entry, encoder) {number, encoder},
const EncoderRow kEncoders[] = {TOVRA_METHOD_TABLE(TOVRA_ENCODE_ROW)};
#undef TOVRA_ENCODE_ROW

}  // namespace

StreamEncoder find_encoder(int16_t method) {
  for (const EncoderRow& row : kEncoders)
    if (row.number == method) return row.encode;
  return nullptr;
}

// Without an encoder the test stops early and `output` stays untouched.
bool encode_buffer(int16_t method, const std::vector<uint8_t>& input,
                   std::vector<uint8_t>* output) {
  StreamEncoder encode = find_encoder(method);
  return encode != nullptr && encode_vector(encode, input, output);
}
