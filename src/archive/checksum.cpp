#include "archive/checksum.h"

#include "driver/console.h"

namespace {

constexpr int kPositions = 24;
// Entry i is (i div 4 + 1 + 6 * (i mod 4)) mod 24.
constexpr uint8_t kShift[kPositions] = {1, 7,  13, 19, 2, 8,  14, 20, 3, 9,  15, 21,
                                        4, 10, 16, 22, 5, 11, 17, 23, 6, 12, 18, 0};
constexpr size_t kReadBlock = 16384;

}  // namespace

uint32_t checksum_step(uint32_t sum, uint8_t byte, uint16_t* counter) {
  *counter = static_cast<uint16_t>((*counter + 1) % kPositions);
  return sum + (static_cast<uint32_t>(byte) << kShift[*counter]);
}

uint32_t checksum_bytes(uint32_t sum, const uint8_t* data, size_t size, uint16_t* counter) {
  unsigned position = *counter;
  for (size_t i = 0; i < size; ++i) {
    position = position + 1 == kPositions ? 0 : position + 1;
    sum += static_cast<uint32_t>(data[i]) << kShift[position];
  }
  *counter = static_cast<uint16_t>(position);
  return sum;
}

uint32_t stream_checksum(FILE* file) {
  uint8_t block[kReadBlock];
  uint32_t sum = 0;
  uint16_t counter = 0;
  size_t n;
  while ((n = fread(block, 1, sizeof block, file)) > 0)
    sum = checksum_bytes(sum, block, n, &counter);
  return sum;
}

uint32_t file_checksum(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) {
    console_printf(
        "Fatal Error: File cannot be opened while calculating the CRC\n"
        "The current archive will be corrupt, and so, please set the option\n"
        "to ignore the CRC when extracting files from this archive\n");
    return 0;
  }
  uint32_t sum = stream_checksum(file);
  fclose(file);
  return sum;
}
