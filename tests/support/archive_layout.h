// Building archives and self-extracting files for the tests and the fuzzers,
// on the archive writer. Every field can be set by hand, so a test can make
// any layout, damaged ones included.
#pragma once

#include <stdint.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "archive/format.h"

using Bytes = std::vector<uint8_t>;

struct MemberRecord {
  std::string name;  // into the 48-byte field, NUL-padded; 48 bytes or more leave no NUL
  int32_t method = kMethodValueStored;
  Bytes stored;   // the data bytes that follow the record
  Bytes content;  // what decoding `stored` yields; for a stored member, `stored` itself
  std::optional<int32_t> stored_size;       // default: stored.size()
  std::optional<uint32_t> stored_checksum;  // default: checksum of `stored`
  uint32_t check_stored = 1;
  std::optional<uint32_t> content_checksum;  // default: checksum of the content
  uint32_t check_content = 1;
};

struct ArchiveLayout {
  std::array<uint8_t, kMagicFieldSize> magic = default_magic();
  int32_t version = kArchiveVersion;
  uint32_t flags = 0;
  int16_t solid_method = 0;
  Bytes body;                             // a library stream, or one compressed whole
  std::optional<uint32_t> body_checksum;  // default: checksum of `body`
  uint32_t check_body = 1;
  std::string comment;
  std::optional<int32_t> comment_length;  // default: comment.size()

  static std::array<uint8_t, kMagicFieldSize> default_magic();
};

uint32_t checksum_of(const Bytes& data);

// One MemberHeader followed by the member's stored bytes.
Bytes build_member(const MemberRecord& member);
Bytes build_library(const std::vector<MemberRecord>& members);
// The 36-byte header, the comment and the body.
Bytes build_archive(const ArchiveLayout& layout);
// The program, zero padding up to the scan start when it is shorter, then the archive.
Bytes build_sfx(const Bytes& program, const Bytes& archive);

// Offset of the first magic at or after the scan start in a program, or -1.
int64_t find_magic_from_scan_start(const Bytes& program);
