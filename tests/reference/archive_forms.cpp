/*
 * Tests for the magic with a seek before each byte, and works out checksum shifts by arithmetic.
 */
#include "reference/archive_forms.h"

#include "archive/format.h"

int16_t read_byte_at(FILE* file, int32_t offset) {
  if (fseek(file, offset, SEEK_SET) != 0) return 0;
  int c = fgetc(file);
  return static_cast<int16_t>(c == EOF ? 0 : c);
}

int32_t magic_at(FILE* file, int32_t offset) {
  const char* magic = archive_magic();
  for (int i = 0; i < kMagicLength; ++i)
    if (read_byte_at(file, offset + i) != static_cast<uint8_t>(magic[i])) return 0;
  return offset;
}

uint32_t checksum_step(uint32_t sum, uint8_t byte, uint16_t* counter) {
  constexpr unsigned kPositions = 24;
  unsigned position = (*counter + 1u) % kPositions;
  *counter = static_cast<uint16_t>(position);
  // Positions 0 to 23 give each shift exactly once: counter 0 advances to position 1, shift 7;
  // counter 22 to position 23, shift 0.
  unsigned shift = (position / 4 + 1 + 6 * (position % 4)) % kPositions;
  return sum + (static_cast<uint32_t>(byte) << shift);
}
