/*
 * Builds archives in memory from the inside out: members are joined into a library, a body goes
 * behind its header and comment, and the archive goes behind a program. Optional fields that are
 * set are written as given, even when they contradict the data; unset ones are derived from the
 * bytes. The two encode functions run the same builders without data, so each header layout is
 * written in one place only.
 */
#include "archive/writer.h"

#include <string.h>

#include "archive/checksum.h"
#include "archive/dos_name.h"
#include "archive/scan.h"

std::array<uint8_t, kMagicFieldSize> ArchiveLayout::default_magic() {
  std::array<uint8_t, kMagicFieldSize> magic{};
  // Copies the letters only; the sixth byte stays 0 from the initialisation and is the NUL that
  // the header test requires.
  memcpy(magic.data(), archive_magic(), kMagicLength);
  return magic;
}

uint32_t checksum_of(const Bytes& data) {
  uint16_t counter = 0;
  return checksum_bytes(0, data.data(), data.size(), &counter);
}

void encode_member_header(const std::string& name, int32_t method, int32_t stored_size,
                          uint32_t stored_checksum, uint32_t content_checksum,
                          uint8_t out[kMemberHeaderSize]) {
  MemberRecord m;
  m.name = name;
  m.method = method;
  m.stored_size = stored_size;
  m.stored_checksum = stored_checksum;
  m.content_checksum = content_checksum;
  // With no stored bytes set, the record is exactly the header. The size and both checksums are
  // given, so none is taken from the empty data.
  Bytes record = build_member(m);
  memcpy(out, record.data(), kMemberHeaderSize);
}

void encode_archive_header(const ArchiveLayout& layout, uint32_t body_checksum,
                           int32_t comment_length, uint8_t out[kArchiveHeaderSize]) {
  ArchiveLayout header = layout;
  // Body and comment are emptied in a copy, leaving the caller's layout untouched; the two values
  // passed in stand for the data sent apart.
  header.body.clear();
  header.comment.clear();
  header.body_checksum = body_checksum;
  header.comment_length = comment_length;
  Bytes bytes = build_archive(header);
  memcpy(out, bytes.data(), kArchiveHeaderSize);
}

Bytes build_member(const MemberRecord& m) {
  Bytes out(kMemberHeaderSize, 0);
  memcpy(out.data() + kMemberName, m.name.data(),
         m.name.size() < kMemberNameSize ? m.name.size() : kMemberNameSize);
  // A stored member may leave content empty, and its content checksum is then taken over the
  // stored bytes. For other methods the content must be supplied, or its checksum set.
  const Bytes& content = m.method == kMethodValueStored && m.content.empty() ? m.stored : m.content;
  write_u32le(out.data() + kMemberMethod, static_cast<uint32_t>(m.method));
  write_u32le(out.data() + kMemberStoredSize,
              static_cast<uint32_t>(m.stored_size.value_or(static_cast<int32_t>(m.stored.size()))));
  write_u32le(out.data() + kMemberStoredChecksum,
              m.stored_checksum.value_or(checksum_of(m.stored)));
  write_u32le(out.data() + kMemberCheckStored, m.check_stored);
  write_u32le(out.data() + kMemberContentChecksum,
              m.content_checksum.value_or(checksum_of(content)));
  write_u32le(out.data() + kMemberCheckContent, m.check_content);
  out.insert(out.end(), m.stored.begin(), m.stored.end());
  return out;
}

// Records follow one another without count or padding, so a reader finds the next one only through
// stored_size. A size set by hand that differs from the data shifts every later record.
Bytes build_library(const std::vector<MemberRecord>& members) {
  Bytes out;
  for (const MemberRecord& m : members) {
    Bytes one = build_member(m);
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}

Bytes build_archive(const ArchiveLayout& s) {
  Bytes out(kArchiveHeaderSize, 0);
  memcpy(out.data() + kHeaderMagic, s.magic.data(), kMagicFieldSize);
  write_u32le(out.data() + kHeaderVersion, static_cast<uint32_t>(s.version));
  write_u32le(out.data() + kHeaderFlags, s.flags);
  write_u16le(out.data() + kHeaderSolidMethod, static_cast<uint16_t>(s.solid_method));
  write_u32le(out.data() + kHeaderBodyChecksum, s.body_checksum.value_or(checksum_of(s.body)));
  write_u32le(out.data() + kHeaderCheckBody, s.check_body);
  write_u32le(
      out.data() + kHeaderCommentLength,
      static_cast<uint32_t>(s.comment_length.value_or(static_cast<int32_t>(s.comment.size()))));
  out.insert(out.end(), s.comment.begin(), s.comment.end());
  out.insert(out.end(), s.body.begin(), s.body.end());
  return out;
}

Bytes build_sfx(const Bytes& program, const Bytes& archive) {
  Bytes out = program;
  // A program of 18000 bytes gets 300 zeros and the archive starts at 18300; one of 20000 bytes
  // gets none and the archive starts at 20000.
  if (out.size() < static_cast<size_t>(kScanStart)) out.resize(kScanStart, 0);
  out.insert(out.end(), archive.begin(), archive.end());
  return out;
}

// A program that ends before the scan start gives -1. A hit lies ahead of any archive appended
// later, and the scan would stop there first.
int64_t find_magic_from_scan_start(const Bytes& program) {
  return find_magic(program.data(), program.size(), kScanStart);
}

std::string extracted_name(const std::string& member_name) {
  // The name field holds at most 48 bytes; the extractor reads no further.
  std::string field = member_name.substr(0, kMemberNameSize);
  char name[kMemberNameSize + 1] = {};
  memcpy(name, field.data(), field.size());
  char out[kDosPathSize];
  // The empty destination leaves drive and directory empty: "docs/longfilename.text" becomes
  // "longfile.tex".
  member_output_path(name, "", out);
  return out;
}
