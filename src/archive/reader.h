// The one reader of TOVRA archives, for the program and the CLI alike: where
// an archive lies in a file, its header test, where its comment and body lie,
// the walk over a library stream record by record, and the rule that says
// whether a member verifies. It reads and decides; what is printed, written
// or asked is the front end's.
#pragma once

#include <stdint.h>

#include "archive/format.h"
#include "common/byte_source.h"
#include "common/stream.h"

// --- Finding the archive ---

enum class ArchiveSearch : uint8_t {
  kSelfExtracting,  // the first magic at or after the scan start, as the program finds it
  kAnyFile,         // an archive written alone (the magic and its NUL at offset 0), else as above
};

// The offset of the archive in `source`, or -1 when there is none.
int64_t find_archive(const ByteSource* source, ArchiveSearch search);

enum class HeaderCheck : uint8_t {
  kValid,
  kNotArchive,    // cut short by the end of the file, or the sixth byte of the magic not NUL
  kWrongVersion,  // version not 3 in all 32 bits
};

// The header test of the 36 bytes at `offset`, read into `header` (zero-filled
// past the end of the source).
HeaderCheck read_archive_header(const ByteSource* source, int64_t offset,
                                uint8_t header[kArchiveHeaderSize]);

// Where the parts of an archive lie in its file. A comment that runs past the
// end of the file ends there, and the body is then empty.
struct ArchiveExtent {
  int64_t header;
  int64_t comment_begin;
  int64_t comment_end;
  int64_t body_begin;
  int64_t body_end;
};
ArchiveExtent archive_extent(const ArchiveFields& fields, int64_t offset, int64_t file_size);

inline bool archive_is_solid(const ArchiveFields& fields) {
  return (fields.flags & kFlagSolid) != 0;
}

// --- Walking a library stream ---

enum class RecordRead : uint8_t {
  kMember,        // a record was read; its data follow
  kEnd,           // the stream ends where a record would begin
  kCutShort,      // the stream ends inside a record
  kNegativeSize,  // a record whose stored_size is negative: never a length nor a backward seek
};

// A library stream read front to back from `in`. `size` is its length when it
// is known (a file), or -1 for a stream that is decoded as it is walked. The
// walk's position counts every byte read or passed over.
struct LibraryWalk {
  InStream* in;
  int64_t position;
  int64_t size;
};
void library_walk_init(LibraryWalk* walk, InStream* in, int64_t size);

// The next record, into `record` (its 124 bytes) and `member` (its fields).
RecordRead library_next(LibraryWalk* walk, uint8_t record[kMemberHeaderSize], MemberFields* member);
// Passes over `count` bytes of member data; false when the input cannot move
// that far (the archive is corrupted).
bool library_pass_over(LibraryWalk* walk, int64_t count);

// A member's data as a stream of its own: at most `stored_size` bytes of the
// walk's input. What it does not read before the next record is passed over
// by library_member_end.
struct MemberDataStream {
  InStream in;
  LibraryWalk* walk;
  int64_t left;    // bytes of the member not yet handed out
  bool cut_short;  // the library ended before the member's last byte
};
void member_data_init(MemberDataStream* stream, LibraryWalk* walk, int64_t stored_size);
// Moves the walk behind the member's data, whatever of it was not read; false
// as for library_pass_over. Afterwards cut_short tells whether the library
// held fewer bytes than stored_size.
bool library_member_end(MemberDataStream* stream);

// --- Whether a member verifies ---

// The stored bytes pass when their checksum is not to be tested or equals it.
inline bool stored_bytes_verify(const MemberFields& member, uint32_t stored_sum) {
  return member.check_stored == 0 || stored_sum == member.stored_checksum;
}
// A compressed member's content passes on its checksum when that is to be
// tested, and otherwise on the decoder's result (0: it decoded).
inline bool content_verifies(const MemberFields& member, uint32_t content_sum,
                             int16_t decode_status) {
  return member.check_content != 0 ? content_sum == member.content_checksum : decode_status == 0;
}
