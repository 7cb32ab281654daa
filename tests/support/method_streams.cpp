/*
 * Writes each stream as a 32-bit output size, the parameter bytes, then the coded items.
 */
#include "support/method_streams.h"

#include <string>

#include "support/bit_writer.h"

namespace {

BitWriter literal(BitWriter w, char c) { return w.put(1, 1).put(static_cast<uint8_t>(c), 8); }

}  // namespace

Bytes window_stream() {
  BitWriter w;
  w.put(6, 32).put(4, 8).put(3, 8);
  for (char c : std::string("abc")) w = literal(w, c);
  w.put(0, 1).put(0, 4).put(3, 3);
  return w.bytes();
}

Bytes coded_window_stream() {
  BitWriter w;
  w.put(6, 32).put(9, 8).put(3, 8);
  for (char c : std::string("abc")) w.put(static_cast<uint8_t>(c), 9);
  // Nine-bit codes below 256 are literals; from 256 up they carry a copy's position, here 0,
  // followed by its length field.
  w.put(256 + 0, 9).put(3, 3);
  return w.bytes();
}

Bytes history_stream() {
  BitWriter w;
  w.put(4, 32).put(2, 8);
  w = literal(literal(w, 'a'), 'b');
  w.put(0, 1).put(1, 2).put(0, 1).put(2, 2);
  return w.bytes();
}
