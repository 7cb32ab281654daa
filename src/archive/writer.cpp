/*
 * Lays out archive and member records field by field, the mirror of the read functions in
 * format.h. Each record is zeroed first and then filled at fixed offsets; encode_member_header
 * only builds a MemberFields and hands it to write_member_fields.
 */
#include "archive/writer.h"

#include <string.h>

void write_archive_fields(const ArchiveFields& f, uint8_t header[kArchiveHeaderSize]) {
  // The zeroes also supply the NUL behind the magic letters, which are copied without one.
  memset(header, 0, kArchiveHeaderSize);
  memcpy(header + kHeaderMagic, archive_magic(), kMagicLength);
  write_u32le(header + kHeaderVersion, static_cast<uint32_t>(f.version));
  write_u32le(header + kHeaderFlags, f.flags);
  // The cast keeps the bits: -1 is written as FF FF, which read_i16le turns back into -1.
  write_u16le(header + kHeaderSolidMethod, static_cast<uint16_t>(f.solid_method));
  write_u32le(header + kHeaderBodyChecksum, f.body_checksum);
  write_u32le(header + kHeaderCheckBody, f.check_body);
  write_u32le(header + kHeaderCommentLength, static_cast<uint32_t>(f.comment_length));
}

void write_member_fields(const MemberFields& f, uint8_t record[kMemberHeaderSize]) {
  memset(record, 0, kMemberHeaderSize);
  memcpy(record + kMemberName, f.name, kMemberNameSize);
  write_u32le(record + kMemberMethod, static_cast<uint32_t>(f.method));
  write_u32le(record + kMemberStoredSize, static_cast<uint32_t>(f.stored_size));
  write_u32le(record + kMemberStoredChecksum, f.stored_checksum);
  write_u32le(record + kMemberCheckStored, f.check_stored);
  write_u32le(record + kMemberContentChecksum, f.content_checksum);
  write_u32le(record + kMemberCheckContent, f.check_content);
}

void encode_member_header(const std::string& name, int32_t method, int32_t stored_size,
                          uint32_t stored_checksum, uint32_t content_checksum,
                          uint8_t out[kMemberHeaderSize]) {
  MemberFields f = {};
  // A shorter name is padded by the zeroed f; one of 48 characters or more fills the field and is
  // stored without a NUL.
  memcpy(f.name, name.data(), name.size() < kMemberNameSize ? name.size() : kMemberNameSize);
  f.method = method;
  f.stored_size = stored_size;
  f.stored_checksum = stored_checksum;
  f.check_stored = 1;
  f.content_checksum = content_checksum;
  f.check_content = 1;
  write_member_fields(f, out);
}
