#include "methods/encoders.h"

#include "methods/registry.h"

bool encode_buffer(int16_t method, const std::vector<uint8_t>& input, std::vector<uint8_t>* output) {
  switch (method) {
    // Each method with an encoder adds its case here.
    default:
      (void)input;
      (void)output;
      return false;
  }
}
