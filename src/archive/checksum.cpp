#include "archive/checksum.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// Opens a regular file for reading, and nothing else: a FIFO would block the
// open, a device (a link to /dev/zero) would never end.
FILE* open_regular_file(const char* path) {
  struct stat info;
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

}  // namespace

uint32_t file_checksum(const Console* console, const char* path) {
  FILE* file = open_regular_file(path);
  if (file == nullptr) {
    console_printf(console,
                   "Fatal Error: File cannot be opened while calculating the CRC\n"
                   "The current archive will be corrupt, and so, please set the option\n"
                   "to ignore the CRC when extracting files from this archive\n");
    return 0;
  }
  uint32_t sum = stream_checksum(file);
  fclose(file);
  return sum;
}

namespace {

void checksum_drain(OutStream* out) {
  ChecksumOutStream* s = static_cast<ChecksumOutStream*>(out->context);
  size_t n = static_cast<size_t>(out->next - s->buffer);
  checksum_add(&s->state, s->buffer, n);
  if (s->next != nullptr) stream_write(s->next, s->buffer, n);
  out->next = s->buffer;
  out->end = s->buffer + sizeof s->buffer;
}

}  // namespace

void checksum_out_init(ChecksumOutStream* stream, OutStream* next) {
  stream->next = next;
  checksum_start(&stream->state);
  stream->out.next = stream->buffer;
  stream->out.end = stream->buffer + sizeof stream->buffer;
  stream->out.drain = checksum_drain;
  stream->out.context = stream;
}

void checksum_out_finish(ChecksumOutStream* stream) { checksum_drain(&stream->out); }
