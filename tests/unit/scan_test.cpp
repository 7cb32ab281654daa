#include "archive/scan.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <vector>

#include "archive/format.h"
#include "reference/archive_forms.h"

namespace {

// The block scan must find what a byte-by-byte scan with magic_at finds.
int32_t byte_scan(FILE* file, int32_t size) {
  for (int32_t p = kScanStart; p < size; ++p)
    if (read_byte_at(file, p) == 'T' && magic_at(file, p) != 0) return p;
  return -1;
}

FILE* file_of(const std::vector<uint8_t>& bytes) {
  FILE* f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  fflush(f);
  return f;
}

// The scan from the scan start up to `limit`, over the whole of the file.
int64_t scan_file(FILE* f, int64_t limit) {
  fseek(f, 0, SEEK_END);
  ByteSource source = fd_byte_source(fileno(f), ftell(f));
  return scan_for_archive(&source, kScanStart, limit);
}

TEST(ScanForArchive, AgreesWithByteScan) {
  const int32_t kBoundary = kScanStart + 16384;
  const std::vector<int32_t> offsets = {kScanStart - 3, kScanStart - 1, kScanStart,
                                        kScanStart + 1, kBoundary - 4,  kBoundary - 3,
                                        kBoundary - 1,  kBoundary,      kBoundary + 16384 - 2};
  for (int32_t at : offsets) {
    for (int32_t tail : {0, 1, 2, 100}) {
      SCOPED_TRACE("magic at " + std::to_string(at) + ", tail " + std::to_string(tail));
      std::vector<uint8_t> bytes(static_cast<size_t>(at), 'T');  // many near misses
      const char letters[] = {'T', 'O', 'V', 'R', 'A'};
      bytes.insert(bytes.end(), letters, letters + 5);
      bytes.resize(bytes.size() + static_cast<size_t>(tail), 0);
      FILE* f = file_of(bytes);
      int32_t size = static_cast<int32_t>(bytes.size());
      int32_t expected = byte_scan(f, size);
      EXPECT_EQ(scan_file(f, size), expected);
      ByteSource memory = memory_byte_source(bytes.data(), bytes.size());
      EXPECT_EQ(scan_for_archive(&memory, kScanStart, size), expected);
      if (at >= kScanStart) {
        EXPECT_EQ(expected, at);
      }
      fclose(f);
    }
  }
}

TEST(ScanForArchive, CutMagicAndShortFiles) {
  std::vector<uint8_t> bytes(kScanStart, 0);
  const char partial[] = {'T', 'O', 'V', 'R'};
  bytes.insert(bytes.end(), partial, partial + 4);  // the file ends inside the letters
  FILE* f = file_of(bytes);
  EXPECT_EQ(scan_file(f, static_cast<int32_t>(bytes.size())), -1);
  EXPECT_EQ(scan_file(f, kScanStart), -1);
  fclose(f);
  // A size measured smaller than the file limits the scan like the byte scan.
  std::vector<uint8_t> later(kScanStart + 10, 0);
  const char letters[] = {'T', 'O', 'V', 'R', 'A'};
  later.insert(later.end(), letters, letters + 5);
  f = file_of(later);
  EXPECT_EQ(scan_file(f, kScanStart + 10), -1);
  EXPECT_EQ(scan_file(f, kScanStart + 11), kScanStart + 10);
  fclose(f);
}

// The first offset at or after `from` where the five letters stand whole, one
// offset at a time.
int64_t naive_find(const std::vector<uint8_t>& bytes, size_t from) {
  const uint8_t letters[] = {'T', 'O', 'V', 'R', 'A'};
  for (size_t p = from; p + 5 <= bytes.size(); ++p)
    if (std::equal(letters, letters + 5, bytes.begin() + static_cast<ptrdiff_t>(p)))
      return static_cast<int64_t>(p);
  return -1;
}

TEST(FindMagic, AgreesWithOffsetByOffsetSearch) {
  // First letters `gap` bytes apart (near misses), stretches long and short
  // without any, and the letters whole at a few places or cut by the end.
  for (size_t gap : {1, 2, 15, 16, 17, 31, 100}) {
    for (size_t at : {0, 1, 15, 16, 17, 40, 199, 250, 251, 252, 255, 400}) {
      std::vector<uint8_t> bytes(256, 'x');
      for (size_t i = 0; i < bytes.size(); i += gap) bytes[i] = 'T';
      const char letters[] = {'T', 'O', 'V', 'R', 'A'};
      for (size_t i = 0; i < 5 && at + i < bytes.size(); ++i) bytes[at + i] = letters[i];
      for (size_t from = 0; from <= bytes.size() + 1; ++from) {
        ASSERT_EQ(find_magic(bytes.data(), bytes.size(), from), naive_find(bytes, from))
            << "gap " << gap << ", letters at " << at << ", from " << from;
      }
    }
  }
  for (size_t size = 0; size < 12; ++size) {
    std::vector<uint8_t> bytes(size, 0);
    const char letters[] = {'T', 'O', 'V', 'R', 'A'};
    for (size_t i = 0; i < 5 && i < size; ++i) bytes[i + (size > 5 ? size - 5 : 0)] = letters[i];
    for (size_t from = 0; from <= size; ++from)
      ASSERT_EQ(find_magic(bytes.data(), size, from), naive_find(bytes, from))
          << "size " << size << ", from " << from;
  }
}

// Composed at run time; SfxProgram.HoldsNoMagicInItsOwnBytes checks the program holds
// no copy of it.
TEST(ArchiveMagic, IsTheFiveLetters) { EXPECT_STREQ(archive_magic(), "TOVRA"); }

}  // namespace
