// Writing the records of an archive (the CLI's pack; the tests build their
// layouts on it): each field's little-endian bytes at its offset, as the
// reader takes them.
#pragma once

#include <stdint.h>

#include <string>

#include "archive/format.h"

// The 36 bytes of an archive header: the magic and its NUL, then `fields`;
// the bytes that no field covers are 0.
void write_archive_fields(const ArchiveFields& fields, uint8_t header[kArchiveHeaderSize]);
// The 124 bytes of a member's record: the 48 bytes of `fields.name` as they
// are, then the other fields; the bytes that no field covers are 0.
void write_member_fields(const MemberFields& fields, uint8_t record[kMemberHeaderSize]);
// The record of a member that pack writes: `name` NUL-padded (its first 48
// bytes), both checks on.
void encode_member_header(const std::string& name, int32_t method, int32_t stored_size,
                          uint32_t stored_checksum, uint32_t content_checksum,
                          uint8_t out[kMemberHeaderSize]);
