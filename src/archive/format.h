// The records of a self-extracting file: field offsets, sizes and little-endian
// readers. Records are read whole as bytes; fields are taken at their offsets.
#pragma once

#include <stdint.h>

// The archive must begin at this file offset or later.
constexpr int32_t kScanStart = 18300;
constexpr int kMagicLength = 5;     // letters compared by the scan
constexpr int kMagicFieldSize = 6;  // the letters and their NUL

// ArchiveHeader
constexpr int kArchiveHeaderSize = 36;
constexpr int kHeaderMagic = 0;
constexpr int kHeaderVersion = 8;
constexpr int kHeaderFlags = 12;
constexpr int kHeaderSolidMethod = 16;
constexpr int kHeaderBodyChecksum = 24;
constexpr int kHeaderCheckBody = 28;
constexpr int kHeaderCommentLength = 32;
constexpr int32_t kArchiveVersion = 3;
constexpr uint32_t kFlagSolid = 1;

// MemberHeader
constexpr int kMemberHeaderSize = 124;
constexpr int kMemberName = 0;
constexpr int kMemberNameSize = 48;
constexpr int kMemberMethod = 96;
constexpr int kMemberStoredSize = 104;
constexpr int kMemberStoredChecksum = 108;
constexpr int kMemberCheckStored = 112;
constexpr int kMemberContentChecksum = 116;
constexpr int kMemberCheckContent = 120;
constexpr int32_t kMethodValueStored = -1;

inline uint32_t read_u32le(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline int32_t read_i32le(const uint8_t* p) { return static_cast<int32_t>(read_u32le(p)); }
inline int16_t read_i16le(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
}
inline void write_u32le(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void write_u16le(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The five letters of the magic, NUL-terminated. They are composed at run time
// so that the program's own bytes never hold them: the scan for the archive
// would otherwise find the program instead.
const char* archive_magic();
