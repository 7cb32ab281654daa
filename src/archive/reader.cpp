/*
 * Finds an archive in a byte source, tests its header, works out where comment and body lie, and
 * steps through the library's records. For each member, library_next reads the record,
 * member_data_init opens its data as a stream, and library_member_end must run before the next
 * library_next. The member stream has no buffer of its own: it lends out stretches of the
 * library's buffer and advances the walk's shared position.
 */
#include "archive/reader.h"

#include <string.h>

#include "archive/scan.h"

int64_t find_archive(const ByteSource* source, ArchiveSearch search) {
  if (search == ArchiveSearch::kAnyFile) {
    uint8_t head[kMagicFieldSize];
    // The length is tested first, because a shorter source leaves part of head unset. A mismatch
    // falls through to the scan.
    if (source_read(source, 0, head, sizeof head) == sizeof head &&
        memcmp(head, archive_magic(), kMagicLength) == 0 && head[kMagicLength] == '\0')
      return 0;
  }
  return scan_for_archive(source, kScanStart, source->size);
}

HeaderCheck read_archive_header(const ByteSource* source, int64_t offset,
                                uint8_t header[kArchiveHeaderSize]) {
  size_t n = source_read(source, offset, header, kArchiveHeaderSize);
  if (n < static_cast<size_t>(kArchiveHeaderSize)) memset(header + n, 0, kArchiveHeaderSize - n);
  if (n != static_cast<size_t>(kArchiveHeaderSize) ||
      memcmp(header + kHeaderMagic, archive_magic(), kMagicLength) != 0 ||
      header[kHeaderMagic + kMagicLength] != '\0')
    return HeaderCheck::kNotArchive;
  if (read_archive_fields(header).version != kArchiveVersion) return HeaderCheck::kWrongVersion;
  return HeaderCheck::kValid;
}

ArchiveExtent archive_extent(const ArchiveFields& fields, int64_t offset, int64_t file_size) {
  ArchiveExtent e;
  e.header = offset;
  e.comment_begin = offset + kArchiveHeaderSize;
  if (e.comment_begin > file_size) e.comment_begin = file_size;
  int64_t length = fields.comment_length > 0 ? fields.comment_length : 0;
  // With a file of 1000 bytes, a header at 900 and a comment length of 100, the comment begins at
  // 936; only 64 bytes remain, so it ends at 1000 and the body is empty.
  e.comment_end = file_size - e.comment_begin < length ? file_size : e.comment_begin + length;
  e.body_begin = e.comment_end;
  e.body_end = file_size;
  return e;
}

void library_walk_init(LibraryWalk* walk, InStream* in, int64_t size) {
  walk->in = in;
  walk->position = 0;
  walk->size = size;
}

RecordRead library_next(LibraryWalk* walk, uint8_t record[kMemberHeaderSize],
                        MemberFields* member) {
  if (walk->size >= 0 && walk->position >= walk->size) return RecordRead::kEnd;
  size_t n = stream_read(walk->in, record, kMemberHeaderSize);
  walk->position += static_cast<int64_t>(n);
  // Without a known size, reading nothing is the only sign of a regular end. With one, the
  // position is still short of it here, so nothing read means cut short.
  if (n == 0 && walk->size < 0) return RecordRead::kEnd;
  if (n != static_cast<size_t>(kMemberHeaderSize)) return RecordRead::kCutShort;
  *member = read_member_fields(record);
  if (member->stored_size < 0) return RecordRead::kNegativeSize;
  return RecordRead::kMember;
}

bool library_pass_over(LibraryWalk* walk, int64_t count) {
  if (!stream_skip(walk->in, count)) return false;
  walk->position += count;
  return true;
}

namespace {

bool member_refill(InStream* in) {
  MemberDataStream* s = static_cast<MemberDataStream*>(in->context);
  InStream* library = s->walk->in;
  // Tested before the library is touched, so a member read to its end never counts as cut short.
  if (s->left == 0) return false;
  if (library->next == library->end && !library->refill(library)) {
    s->cut_short = true;
    return false;
  }
  int64_t have = library->end - library->next;
  int64_t n = have < s->left ? have : s->left;
  // The member's bytes are handed out where the library holds them.
  in->next = library->next;
  in->end = library->next + n;
  // Bytes count as passed once handed out, even if the consumer has not read them yet.
  library->next += n;
  s->left -= n;
  s->walk->position += n;
  return true;
}

}  // namespace

void member_data_init(MemberDataStream* stream, LibraryWalk* walk, int64_t stored_size) {
  stream->walk = walk;
  stream->left = stored_size;
  stream->cut_short = false;
  stream->in.next = nullptr;
  stream->in.end = nullptr;
  stream->in.refill = member_refill;
  // The context points back at the stream itself, so the struct must stay where it is after this
  // call.
  stream->in.context = stream;
  stream->in.seek = nullptr;
}

bool library_member_end(MemberDataStream* stream) {
  LibraryWalk* walk = stream->walk;
  bool moved = true;
  if (walk->size < 0) {
    // A stream decoded as it is walked: read on, counting what arrives.
    while (member_refill(&stream->in)) continue;
  } else if (stream->left > 0) {
    // A library of known length: what lies past its end is missing.
    if (walk->position + stream->left > walk->size) stream->cut_short = true;
    moved = library_pass_over(walk, stream->left);
  }
  stream->left = 0;
  stream->in.next = stream->in.end;
  return moved;
}
