// The archive reader on a hostile file image: finding the archive by both
// searches, the header test, where the comment and body lie, and the walk over
// the body as a plain library, record by record.
//
// Every result is held against a plain model of the bytes: the searches
// against a byte-by-byte scan, the header verdict against its three rules, the
// extent against the file's size, and the walk against what the body holds.
// The walk is made twice with the same choices: over the body's RangeInStream
// (its length known, passing over by seeking) and over a stream of small
// chunks of unknown length without a seek (a library decoded as it is
// walked). Both must meet the same records and members.
//
// The last two bytes of the input steer the walk: for each member whether its
// data are passed over, read whole, read in part or left unread, and the sizes
// of the pieces it is read in.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "archive/checksum.h"
#include "archive/format.h"
#include "archive/reader.h"
#include "common/byte_source.h"
#include "common/stream.h"
#include "fuzz_support.h"

const char kFuzzTarget[] = "archive_reader";

namespace {

// An image holds at most a few hundred records within the fuzzer's lengths;
// this bounds the work on longer replayed files.
constexpr int kMaxRecords = 2048;

// The first offset at or after the scan start at which the letters stand whole.
int64_t scan_by_hand(const uint8_t* data, size_t size) {
  const char* magic = archive_magic();
  for (size_t p = kScanStart; p + kMagicLength <= size; ++p)
    if (memcmp(data + p, magic, kMagicLength) == 0) return static_cast<int64_t>(p);
  return -1;
}

// Memory handed out `chunk` bytes at a time, without a seek.
struct ChunkedInStream {
  InStream in;
  const uint8_t* data;
  size_t size;
  size_t offset;
  size_t chunk;
};

bool chunked_refill(InStream* in) {
  ChunkedInStream* s = static_cast<ChunkedInStream*>(in->context);
  size_t n = std::min(s->chunk, s->size - s->offset);
  in->next = s->data + s->offset;
  in->end = in->next + n;
  s->offset += n;
  return n > 0;
}

void chunked_init(ChunkedInStream* s, const uint8_t* data, size_t size, size_t chunk) {
  s->data = data;
  s->size = size;
  s->offset = 0;
  s->chunk = chunk;
  s->in.next = data;
  s->in.end = data;
  s->in.refill = chunked_refill;
  s->in.context = s;
  s->in.seek = nullptr;
}

bool same_fields(const MemberFields& a, const MemberFields& b) {
  return memcmp(a.name, b.name, sizeof a.name) == 0 && a.method == b.method &&
         a.stored_size == b.stored_size && a.stored_checksum == b.stored_checksum &&
         a.check_stored == b.check_stored && a.content_checksum == b.content_checksum &&
         a.check_content == b.check_content;
}

// What one step of a walk met, for comparing the two walks.
struct Step {
  RecordRead read;
  int32_t stored_size;
  int64_t handed;  // member bytes handed out
  bool cut_short;
  bool operator==(const Step& o) const {
    return read == o.read && stored_size == o.stored_size && handed == o.handed &&
           cut_short == o.cut_short;
  }
};

struct Steering {
  uint8_t modes;  // two bits a member
  uint8_t sizes;
};

// Reads up to `want` bytes of `member` in pieces, checking each against the
// body at `at`; the number of bytes it handed out.
int64_t read_member(MemberDataStream* member, const uint8_t* body, int64_t at, int64_t want,
                    size_t piece, ChecksumState* sum) {
  std::vector<uint8_t> buffer(piece);
  int64_t handed = 0;
  while (handed < want) {
    size_t ask = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(piece), want - handed));
    size_t n;
    if (ask == 1) {
      int c = stream_get(&member->in);
      n = c < 0 ? 0 : 1;
      if (c >= 0) buffer[0] = static_cast<uint8_t>(c);
    } else {
      n = stream_read(&member->in, buffer.data(), ask);
    }
    require(n <= ask, "a read handed out more than asked");
    if (n == 0) break;
    require(memcmp(buffer.data(), body + at + handed, n) == 0, "member bytes differ from the body");
    checksum_add(sum, buffer.data(), n);
    handed += static_cast<int64_t>(n);
  }
  return handed;
}

// Walks `in`, the body, of `known` length (or -1), checking every step.
std::vector<Step> walk(InStream* in, int64_t known, const uint8_t* body, int64_t body_size,
                       Steering steering) {
  std::vector<Step> steps;
  LibraryWalk w;
  library_walk_init(&w, in, known);
  int64_t position = 0;  // what the walk must count: bytes read and passed over
  int64_t at = 0;        // where the input stands in the body
  for (int index = 0; index < kMaxRecords; ++index) {
    require(w.position == position, "walk position is not what was read and passed over");
    uint8_t record[kMemberHeaderSize];
    MemberFields m;
    RecordRead r = library_next(&w, record, &m);
    if (known >= 0 && position >= known) {
      require(r == RecordRead::kEnd, "no end at the library's length");
      require(w.position == position, "the end moved the walk");
      steps.push_back({r, 0, 0, false});
      break;
    }
    int64_t got = std::min<int64_t>(kMemberHeaderSize, body_size - at);
    position += got;
    require(w.position == position, "a record moved the walk by other than its bytes");
    if (got == 0) {
      require(r == RecordRead::kEnd, "no end where the body ends");
      steps.push_back({r, 0, 0, false});
      break;
    }
    if (got < kMemberHeaderSize) {
      require(r == RecordRead::kCutShort, "a partial record not cut short");
      steps.push_back({r, 0, 0, false});
      break;
    }
    require(memcmp(record, body + at, kMemberHeaderSize) == 0, "record bytes differ");
    at += got;
    require(same_fields(m, read_member_fields(record)), "member fields differ from the record");
    if (m.stored_size < 0) {
      require(r == RecordRead::kNegativeSize, "a negative size not reported");
      steps.push_back({r, m.stored_size, 0, false});
      break;
    }
    require(r == RecordRead::kMember, "a whole record not read as a member");

    const int64_t stored = m.stored_size;
    const int64_t held = std::min(stored, body_size - at);
    const int mode = (steering.modes >> (2 * (index & 3))) & 3;
    const size_t piece = 1 + (steering.sizes + 37u * static_cast<unsigned>(index)) % 300;
    Step step{r, m.stored_size, 0, false};
    if (mode == 0) {
      require(library_pass_over(&w, stored), "passing over refused");
      position += stored;
    } else {
      MemberDataStream data;
      member_data_init(&data, &w, stored);
      int64_t want = mode == 1 ? stored : mode == 2 ? (steering.sizes + index) % (held + 1) : 0;
      ChecksumState sum;
      checksum_start(&sum);
      step.handed = read_member(&data, body, at, want, piece, &sum);
      require(step.handed <= stored, "member data beyond stored_size");
      require(step.handed == std::min(want, held), "member data not all handed out");
      // The walk counts what the member stream has taken from the library,
      // which may run ahead of what it has handed out.
      require(w.position >= position + step.handed && w.position <= position + held,
              "member bytes not counted by the walk");
      if (mode == 1) {
        // Read to its end: the stream says whether the library ran out.
        require(data.cut_short == (held < stored), "cut_short wrong at the member's end");
        require(stream_get(&data.in) < 0, "member data past its end");
        require(w.position == position + held, "a member read whole not counted whole");
        uint16_t counter = 0;
        require(sum.sum == checksum_bytes(0, body + at, static_cast<size_t>(held), &counter),
                "checksum in pieces differs from the whole");
        require(stored_bytes_verify(m, sum.sum) ==
                    (m.check_stored == 0 || sum.sum == m.stored_checksum),
                "stored verdict");
        for (int16_t status : {int16_t{0}, int16_t{1}})
          require(content_verifies(m, sum.sum, status) ==
                      (m.check_content != 0 ? sum.sum == m.content_checksum : status == 0),
                  "content verdict");
      }
      require(library_member_end(&data), "member end refused");
      require(data.cut_short == (held < stored), "cut_short wrong after the member");
      require(stream_get(&data.in) < 0, "member data after its end");
      step.cut_short = data.cut_short;
      // A library of known length counts the missing bytes as passed over; a
      // decoded one counts what arrives.
      position += known >= 0 ? stored : held;
    }
    require(w.position == position, "member moved the walk by other than its size");
    at += held;
    steps.push_back(step);
  }
  return steps;
}

void check_archive(const ByteSource* source, const uint8_t* data, size_t size, int64_t offset,
                   Steering steering) {
  uint8_t header[kArchiveHeaderSize];
  memset(header, 0xA5, sizeof header);
  HeaderCheck check = read_archive_header(source, offset, header);
  size_t have = offset >= 0 && static_cast<uint64_t>(offset) < size
                    ? std::min<size_t>(kArchiveHeaderSize, size - static_cast<size_t>(offset))
                    : 0;
  if (have > 0) require(memcmp(header, data + offset, have) == 0, "header bytes differ");
  for (size_t i = have; i < sizeof header; ++i) require(header[i] == 0, "header not zero-filled");
  HeaderCheck expected =
      have < static_cast<size_t>(kArchiveHeaderSize) ||
              memcmp(header, archive_magic(), kMagicLength) != 0 || header[kMagicLength] != 0
          ? HeaderCheck::kNotArchive
      : read_i32le(header + kHeaderVersion) != kArchiveVersion ? HeaderCheck::kWrongVersion
                                                               : HeaderCheck::kValid;
  require(check == expected, "header verdict");
  if (check != HeaderCheck::kValid) return;

  const int64_t file_size = static_cast<int64_t>(size);
  ArchiveFields fields = read_archive_fields(header);
  ArchiveExtent e = archive_extent(fields, offset, file_size);
  require(e.header == offset && e.comment_begin == offset + kArchiveHeaderSize,
          "header and comment do not follow each other");
  require(e.header <= e.comment_begin && e.comment_begin <= e.comment_end &&
              e.comment_end == e.body_begin && e.body_begin <= e.body_end &&
              e.body_end == file_size,
          "extent out of order or outside the file");
  int64_t length = fields.comment_length > 0 ? fields.comment_length : 0;
  require(e.comment_end - e.comment_begin == std::min(length, file_size - e.comment_begin),
          "comment length");
  std::vector<uint8_t> comment(static_cast<size_t>(e.comment_end - e.comment_begin));
  require(source_read(source, e.comment_begin, comment.data(), comment.size()) == comment.size(),
          "comment not readable");

  const uint8_t* body = data + e.body_begin;
  const int64_t body_size = e.body_end - e.body_begin;
  auto range = std::make_unique<RangeInStream>();
  range_in_init(range.get(), source, e.body_begin, e.body_end);
  std::vector<Step> plain = walk(&range->in, body_size, body, body_size, steering);
  ChunkedInStream chunked;
  chunked_init(&chunked, body, static_cast<size_t>(body_size), 1 + steering.sizes % 160);
  std::vector<Step> decoded = walk(&chunked.in, -1, body, body_size, steering);
  require(plain == decoded, "the two walks differ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteSource source = memory_byte_source(data, size);
  Steering steering{size >= 2 ? data[size - 2] : uint8_t{0},
                    size >= 1 ? data[size - 1] : uint8_t{0}};

  int64_t sfx = find_archive(&source, ArchiveSearch::kSelfExtracting);
  int64_t any = find_archive(&source, ArchiveSearch::kAnyFile);
  require(sfx == scan_by_hand(data, size), "self-extracting search");
  bool alone = size >= static_cast<size_t>(kMagicFieldSize) &&
               memcmp(data, archive_magic(), kMagicLength) == 0 && data[kMagicLength] == 0;
  require(any == (alone ? 0 : sfx), "any-file search");

  // Offset 0 is tested whatever the searches found: it is where a header is
  // most often damaged.
  check_archive(&source, data, size, 0, steering);
  if (sfx > 0) check_archive(&source, data, size, sfx, steering);
  return 0;
}
