// Builds bit streams for the decoders of methods 3 to 6: fields most
// significant bit first, packed with no byte alignment.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

class BitWriter {
 public:
  // The low `width` bits of `value` (0 to 32), the most significant first.
  BitWriter& put(uint32_t value, int width);
  size_t bit_count() const { return bit_count_; }
  // The bits so far, the last byte completed with 0-bits.
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t bit_count_ = 0;
};
