/*
 * Packs fields into bytes bit by bit: put(5, 3) on an empty writer gives 0xA0.
 */
#include "support/bit_writer.h"

BitWriter& BitWriter::put(uint32_t value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    if (bit_count_ % 8 == 0) bytes_.push_back(0);
    if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bit_count_ % 8));
    ++bit_count_;
  }
  return *this;
}
