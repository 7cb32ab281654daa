/*
 * Assembles members, libraries, archives and self-extracting files in memory as byte vectors.
 * Sizes and checksums left unset are computed from the data, while set ones go in unchanged, even
 * when they contradict it. The results nest: a library of members can be an archive's body, and
 * the archive can follow a program.
 */
#include "support/archive_layout.h"

#include <string.h>

#include "archive/checksum.h"
#include "archive/scan.h"
#include "archive/writer.h"

std::array<uint8_t, kMagicFieldSize> ArchiveLayout::default_magic() {
  std::array<uint8_t, kMagicFieldSize> magic{};
  memcpy(magic.data(), archive_magic(), kMagicLength);
  return magic;
}

uint32_t checksum_of(const Bytes& data) {
  uint16_t counter = 0;
  return checksum_bytes(0, data.data(), data.size(), &counter);
}

Bytes build_member(const MemberRecord& m) {
  MemberFields f = {};
  // A name that is too long is cut at the field's size; a shorter one is padded by the zeros f
  // starts with.
  memcpy(f.name, m.name.data(), m.name.size() < kMemberNameSize ? m.name.size() : kMemberNameSize);
  // A stored member may leave content empty, and its stored bytes are then summed for both
  // checksums.
  const Bytes& content = m.method == kMethodValueStored && m.content.empty() ? m.stored : m.content;
  f.method = m.method;
  f.stored_size = m.stored_size.value_or(static_cast<int32_t>(m.stored.size()));
  f.stored_checksum = m.stored_checksum.value_or(checksum_of(m.stored));
  f.check_stored = m.check_stored;
  f.content_checksum = m.content_checksum.value_or(checksum_of(content));
  f.check_content = m.check_content;
  Bytes out(kMemberHeaderSize);
  write_member_fields(f, out.data());
  out.insert(out.end(), m.stored.begin(), m.stored.end());
  return out;
}

Bytes build_library(const std::vector<MemberRecord>& members) {
  Bytes out;
  for (const MemberRecord& m : members) {
    Bytes one = build_member(m);
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}

Bytes build_archive(const ArchiveLayout& s) {
  ArchiveFields f = {
      s.version,      s.flags,
      s.solid_method, s.body_checksum.value_or(checksum_of(s.body)),
      s.check_body,   s.comment_length.value_or(static_cast<int32_t>(s.comment.size()))};
  Bytes out(kArchiveHeaderSize);
  write_archive_fields(f, out.data());
  // Copied after the other fields are written, so the layout's own magic is what ends up in the
  // header.
  memcpy(out.data() + kHeaderMagic, s.magic.data(), kMagicFieldSize);
  out.insert(out.end(), s.comment.begin(), s.comment.end());
  out.insert(out.end(), s.body.begin(), s.body.end());
  return out;
}

Bytes build_sfx(const Bytes& program, const Bytes& archive) {
  Bytes out = program;
  // Only a shorter program is padded; after a longer one the archive starts right at the program's
  // end.
  if (out.size() < static_cast<size_t>(kScanStart)) out.resize(kScanStart, 0);
  out.insert(out.end(), archive.begin(), archive.end());
  return out;
}

int64_t find_magic_from_scan_start(const Bytes& program) {
  return find_magic(program.data(), program.size(), kScanStart);
}
