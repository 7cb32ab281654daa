#include "archive/scan.h"

#include <string.h>

#include "archive/format.h"

const char* archive_magic() {
  // Stored shifted by a key the compiler cannot see, so that the plain letters
  // never appear in the program's bytes.
  static volatile uint8_t key = 0x20;
  static const uint8_t kLowered[kMagicLength] = {'t', 'o', 'v', 'r', 'a'};
  static char magic[kMagicLength + 1];
  if (magic[0] == '\0') {
    for (int i = 0; i < kMagicLength; ++i) magic[i] = static_cast<char>(kLowered[i] ^ key);
    magic[kMagicLength] = '\0';
  }
  return magic;
}

int64_t find_magic(const uint8_t* data, size_t size, size_t from) {
  // memchr crosses long stretches without the first letter far faster than a
  // loop of our own, but costs a call: it is asked only after kByHand bytes in
  // a row without one, so that first letters close together bring no call each.
  constexpr unsigned kByHand = 16;
  const char* magic = archive_magic();
  const uint8_t first = static_cast<uint8_t>(magic[0]);
  if (size < static_cast<size_t>(kMagicLength)) return -1;
  const size_t end = size - kMagicLength + 1;  // offsets below it hold the letters whole
  size_t p = from;
  unsigned misses = 0;
  while (p < end) {
    if (data[p] == first) {
      if (memcmp(data + p, magic, kMagicLength) == 0) return static_cast<int64_t>(p);
      misses = 0;
      ++p;
    } else if (++misses < kByHand) {
      ++p;
    } else {
      const void* hit = memchr(data + p, first, end - p);
      if (hit == nullptr) return -1;
      p = static_cast<size_t>(static_cast<const uint8_t*>(hit) - data);
      misses = 0;
    }
  }
  return -1;
}

int64_t scan_for_archive(const ByteSource* source, int64_t start, int64_t limit) {
  constexpr size_t kBlock = 16384;
  constexpr size_t kOverlap = kMagicLength - 1;
  if (limit <= start) return -1;
  // Each block is preceded by the last kOverlap bytes of the one before, so the
  // letters are found also where they straddle a block boundary.
  uint8_t window[kOverlap + kBlock];
  size_t kept = 0;
  int64_t window_start = start;  // source offset of window[0]
  int64_t next = start;          // source offset of the next block
  for (;;) {
    size_t n = source_read(source, next, window + kept, kBlock);
    next += static_cast<int64_t>(n);
    size_t have = kept + n;
    int64_t at = find_magic(window, have, 0);
    if (at >= 0) {
      int64_t p = window_start + at;
      return p < limit ? p : -1;
    }
    if (n == 0 || next - static_cast<int64_t>(kOverlap) >= limit) return -1;
    kept = have < kOverlap ? have : kOverlap;
    memmove(window, window + have - kept, kept);
    window_start += static_cast<int64_t>(have - kept);
  }
}
