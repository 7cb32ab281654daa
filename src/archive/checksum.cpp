#include "archive/checksum.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// The sum is linear in the bytes, so the bytes of each position of the cycle
// are added up as they are, one column per position, and each column is
// shifted once at the end. Columns are counted in 16-bit lanes for at most
// kRunSteps steps (each lane takes one byte a step: 256 * 255 fits), then
// added into 32-bit columns. SSE2 where the compiler has it; defining
// TOVRA_CHECKSUM_PORTABLE builds the plain form anyway, to test and time it.
#if defined(__SSE2__) && !defined(TOVRA_CHECKSUM_PORTABLE)
#define TOVRA_CHECKSUM_SSE2 1
#include <emmintrin.h>
#endif

namespace {

constexpr int kPositions = kChecksumPositions;
// Entry i is (i div 4 + 1 + 6 * (i mod 4)) mod 24.
constexpr uint8_t kShift[kPositions] = {1, 7,  13, 19, 2, 8,  14, 20, 3, 9,  15, 21,
                                        4, 10, 16, 22, 5, 11, 17, 23, 6, 12, 18, 0};
constexpr size_t kReadBlock = 16384;
constexpr size_t kRunSteps = 256;

#if defined(TOVRA_CHECKSUM_SSE2)

// Two cycles a step: three 16-byte loads, each widened into two vectors of
// eight 16-bit lanes, so that lane j of the six holds byte j of the 48.
// Written out rather than looped over an array so that -Os keeps them in
// registers.
constexpr size_t kStepBytes = 2 * kPositions;

size_t add_columns(const uint8_t* data, size_t size, uint32_t* column) {
  memset(column, 0, kPositions * sizeof *column);
  const uint8_t* const start = data;
  const __m128i zero = _mm_setzero_si128();
  while (size >= kStepBytes) {
    size_t steps = size / kStepBytes;
    if (steps > kRunSteps) steps = kRunSteps;
    size -= steps * kStepBytes;
    __m128i a0 = zero, a1 = zero, a2 = zero, a3 = zero, a4 = zero, a5 = zero;
    for (; steps > 0; --steps, data += kStepBytes) {
      const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
      const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16));
      const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 32));
      a0 = _mm_add_epi16(a0, _mm_unpacklo_epi8(v0, zero));
      a1 = _mm_add_epi16(a1, _mm_unpackhi_epi8(v0, zero));
      a2 = _mm_add_epi16(a2, _mm_unpacklo_epi8(v1, zero));
      a3 = _mm_add_epi16(a3, _mm_unpackhi_epi8(v1, zero));
      a4 = _mm_add_epi16(a4, _mm_unpacklo_epi8(v2, zero));
      a5 = _mm_add_epi16(a5, _mm_unpackhi_epi8(v2, zero));
    }
    uint16_t lane[kStepBytes];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lane), a0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lane + 8), a1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lane + 16), a2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lane + 24), a3);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lane + 32), a4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lane + 40), a5);
    for (int c = 0; c < kPositions; ++c)
      column[c] += static_cast<uint32_t>(lane[c]) + lane[c + kPositions];
  }
  return static_cast<size_t>(data - start);
}

#else

// One cycle a step, plain loops over fixed arrays for the compiler to
// vectorise where it can.
constexpr size_t kStepBytes = kPositions;

size_t add_columns(const uint8_t* data, size_t size, uint32_t* column) {
  memset(column, 0, kPositions * sizeof *column);
  const uint8_t* const start = data;
  while (size >= kStepBytes) {
    size_t steps = size / kStepBytes;
    if (steps > kRunSteps) steps = kRunSteps;
    size -= steps * kStepBytes;
    uint16_t lane[kPositions] = {};
    for (; steps > 0; --steps, data += kStepBytes)
      for (int c = 0; c < kPositions; ++c) lane[c] = static_cast<uint16_t>(lane[c] + data[c]);
    for (int c = 0; c < kPositions; ++c) column[c] += lane[c];
  }
  return static_cast<size_t>(data - start);
}

#endif

}  // namespace

uint32_t checksum_bytes(uint32_t sum, const uint8_t* data, size_t size, uint16_t* counter) {
  unsigned position = *counter;
  // Up to the end of the current cycle, so that the next byte takes position 0.
  while (size > 0 && position != kPositions - 1) {
    ++position;
    sum += static_cast<uint32_t>(*data++) << kShift[position];
    --size;
  }
  if (size >= kStepBytes) {
    uint32_t column[kPositions];
    size_t used = add_columns(data, size, column);
    data += used;
    size -= used;
    // (a mod 2^32) << s equals a << s modulo 2^32, so wrapped columns are harmless.
    for (int c = 0; c < kPositions; ++c) sum += column[c] << kShift[c];
  }
  while (size > 0) {
    position = position + 1 == kPositions ? 0 : position + 1;
    sum += static_cast<uint32_t>(*data++) << kShift[position];
    --size;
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

bool file_checksum(const char* path, uint32_t* sum) {
  FILE* file = open_regular_file(path);
  if (file == nullptr) return false;
  *sum = stream_checksum(file);
  fclose(file);
  return true;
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
