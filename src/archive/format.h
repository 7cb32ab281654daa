// The records of a self-extracting file: field offsets, sizes and little-endian
// readers. Records are read whole as bytes; fields are taken at their offsets.
#pragma once

#include <stdint.h>
#include <string.h>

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

// The fields of an ArchiveHeader that are read, taken from its 36 bytes.
struct ArchiveFields {
  int32_t version;
  uint32_t flags;
  int16_t solid_method;
  uint32_t body_checksum;
  uint32_t check_body;
  int32_t comment_length;
};

inline ArchiveFields read_archive_fields(const uint8_t* header) {
  ArchiveFields f;
  f.version = read_i32le(header + kHeaderVersion);
  f.flags = read_u32le(header + kHeaderFlags);
  f.solid_method = read_i16le(header + kHeaderSolidMethod);
  f.body_checksum = read_u32le(header + kHeaderBodyChecksum);
  f.check_body = read_u32le(header + kHeaderCheckBody);
  f.comment_length = read_i32le(header + kHeaderCommentLength);
  return f;
}

// The fields of a MemberHeader that are read, taken from its 124 bytes.
struct MemberFields {
  char name[kMemberNameSize + 1];  // a name without its NUL ends with the field
  int32_t method;
  int32_t stored_size;
  uint32_t stored_checksum;
  uint32_t check_stored;
  uint32_t content_checksum;
  uint32_t check_content;

  // Stored only when the method is -1 in all 32 bits; otherwise the low 16
  // bits, signed, name the method.
  bool is_stored() const { return method == kMethodValueStored; }
  int16_t method_number() const { return static_cast<int16_t>(method & 0xFFFF); }
};

inline MemberFields read_member_fields(const uint8_t* record) {
  MemberFields f;
  memcpy(f.name, record + kMemberName, kMemberNameSize);
  f.name[kMemberNameSize] = '\0';
  f.method = read_i32le(record + kMemberMethod);
  f.stored_size = read_i32le(record + kMemberStoredSize);
  f.stored_checksum = read_u32le(record + kMemberStoredChecksum);
  f.check_stored = read_u32le(record + kMemberCheckStored);
  f.content_checksum = read_u32le(record + kMemberContentChecksum);
  f.check_content = read_u32le(record + kMemberCheckContent);
  return f;
}

// The five letters of the magic, NUL-terminated. They are composed at run time
// so that the program's own bytes never hold them: the scan for the archive
// would otherwise find the program instead.
const char* archive_magic();
