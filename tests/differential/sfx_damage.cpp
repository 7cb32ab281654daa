// The archive around the members of a self-extracting case: solid bodies,
// comments, the body checksum, and damage to the records and the header.
#include <stdint.h>

#include <algorithm>

#include "content.h"
#include "sfx_draft.h"

// One roll decides, so at most one fault is applied: 0 to 3 a negative size, 4 to 7 a size past
// the end, 8 to 11 cut data, 12 to 17 a cut record. The two size faults change the caller's
// members before the library is built, the two cuts work on its finished bytes. Without members
// only the cut record can happen.
Bytes build_damaged_library(Draft* d, std::vector<DrawnMember>* members) {
  Rng* rng = d->rng;
  uint32_t r = rng->below(100);
  if (!members->empty() && r < 4) {
    DrawnMember& m = (*members)[rng->below(static_cast<uint32_t>(members->size()))];
    static const std::vector<int32_t> kNegative = {-1, -124, -100000, INT32_MIN};
    m.record.stored_size = rng->pick(kNegative);
    d->tag("neg-size");
  } else if (!members->empty() && r < 8) {
    static const std::vector<int32_t> kPast = {1, 2, 8192, 100000, 0x7FFFFFFF};
    MemberRecord& last = members->back().record;
    int32_t extra = rng->pick(kPast);
    // The sum is taken in 64 bits and clamped, because 0x7FFFFFFF plus even one stored byte would
    // overflow int32_t.
    last.stored_size = static_cast<int32_t>(
        std::min<int64_t>(INT32_MAX, static_cast<int64_t>(last.stored.size()) + extra));
    d->tag("size-past-end");
  }
  std::vector<MemberRecord> records;
  for (const DrawnMember& m : *members) records.push_back(m.record);
  Bytes library = build_library(records);
  if (!members->empty() && r >= 8 && r < 12) {
    size_t data = members->back().record.stored.size();
    if (data > 0) {
      // Takes off at least one byte and no more than the last member stored: with 10 stored bytes
      // below(10) gives 0 to 9, so 1 to 10 go.
      library.resize(library.size() - 1 - rng->below(static_cast<uint32_t>(data)));
      d->tag("cut-data");
    }
  } else if (r >= 12 && r < 18) {
    MemberRecord extra;
    extra.name = "cut.rec";
    Bytes record = build_member(extra);
    // Keeps 1 to kMemberHeaderSize - 1 bytes, so a further record is begun but its header is never
    // complete.
    record.resize(1 + rng->below(kMemberHeaderSize - 1));
    library.insert(library.end(), record.begin(), record.end());
    d->tag("cut-record");
  }
  return library;
}

void draw_comment(Draft* d, ArchiveLayout* layout) {
  Rng* rng = d->rng;
  uint32_t r = rng->below(100);
  if (r >= 30) return;
  // The entry with the NUL gives its length (3 + 1 + 7 = 11), because a string built from the bare
  // literal would end at the NUL.
  static const std::vector<std::string> kComments = {"Two files\n",
                                                     "line one\r\nline two\r\n",
                                                     "no line end",
                                                     "bell\x07 esc\x1b[31mred\x1b[0m\n",
                                                     std::string("nul\0inside\n", 11),
                                                     "percent %s %d %%\n",
                                                     "\r\n",
                                                     "\xe9t\xe9 cp437\n"};
  // Picked before the fault is chosen, so a wrong length can stand beside real text; only the long
  // comment replaces it.
  layout->comment = rng->pick(kComments);
  std::string kind = "comment";
  if (r < 4) {
    layout->comment =
        make_content(rng, ContentKind::kText, static_cast<size_t>(rng->range(1000, 5000)));
    kind = "comment-long";
  } else if (r < 9) {
    static const std::vector<int32_t> kNegative = {-1, -36, INT32_MIN};
    layout->comment_length = rng->pick(kNegative);
    if (rng->percent(50)) layout->comment.clear();
    kind = "comment-negative";
  } else if (r < 13) {
    // 0x7FFFFF00 leaves room for 255 more before int32_t overflows, so the texts in kComments must
    // not grow beyond 255 bytes.
    layout->comment_length =
        static_cast<int32_t>(layout->comment.size()) + (rng->percent(50) ? 100000 : 0x7FFFFF00);
    kind = "comment-past-end";
  }
  d->tag(kind);
}

void draw_solid(Draft* d, ArchiveLayout* layout, const Bytes& library) {
  Rng* rng = d->rng;
  uint32_t r = rng->below(100);
  if (r >= 16) {
    layout->body = library;
    if (rng->percent(5)) {
      layout->flags = 0xFFFFFFFEu;  // every bit but the solid one
      // Covers every 16-bit pattern, negative methods included: 65534 is stored as -2.
      layout->solid_method = static_cast<int16_t>(rng->below(65536));
      d->tag("flags-no-solid");
    }
    return;
  }
  layout->flags = rng->percent(80) ? kFlagSolid : 0xFFFFFFFFu;
  // Repeats are weights: method 0 comes up 3 times in 12, each other value once.
  static const std::vector<int16_t> kSolid = {0, 0, 0, 1, 2, 3, 4, 5, 6, -2, 7, -1};
  layout->solid_method = rng->pick(kSolid);
  std::string tag = "solid ";
  // These two must not reach encode_stream, whose last branch would hand them to history_stream.
  if (layout->solid_method == 7 || layout->solid_method == -1) {
    layout->body = library;
    tag += "u" + std::to_string(layout->solid_method);
  } else {
    Bytes decoded;
    std::string how;
    // The library is wrapped with whatever damage it already has. `decoded` is not used here, and
    // with odd tokens it can differ from `library`.
    layout->body = encode_stream(rng, layout->solid_method, library, &how, &decoded);
    tag += how;
    if (rng->percent(15) && !layout->body.empty()) {
      layout->body.resize(rng->below(static_cast<uint32_t>(layout->body.size())));
      tag += "!cut";
    }
  }
  d->tag(tag);
}

// Call it after draw_solid: the wrong checksum is worked out from the body as it stands then.
void draw_body_checksum(Draft* d, ArchiveLayout* layout) {
  Rng* rng = d->rng;
  uint32_t r = rng->below(100);
  if (r < 7) {
    // Adds 1 to 7, never 0, so the value differs from the real checksum.
    layout->body_checksum = checksum_of(layout->body) + 1 + rng->below(7);
    d->tag("crcB");
  } else if (r < 11) {
    layout->body_checksum = rng->below(1000);
    layout->check_body = 0;
    d->tag("crcB-unchecked");
  } else if (r < 14) {
    // Both values are nonzero, but 0x10000 has its low 16 bits clear, so a test of those bits
    // alone would read it as off.
    layout->check_body = rng->percent(50) ? 0x10000 : 0xFFFFFFFFu;
    d->tag("checkB-high");
  }
}

// Damage to the header, or no header at all.
Bytes damage_header(Draft* d, const ArchiveLayout& layout) {
  Rng* rng = d->rng;
  Bytes archive = build_archive(layout);
  uint32_t r = rng->below(100);
  if (r >= 12) return archive;
  static const std::vector<std::string> kKinds = {"no-nul", "version",    "cut-header", "no-magic",
                                                  "decoy",  "near-decoy", "junk-before"};
  // `r` is 0 to 11 here and there are seven kinds, so the first five come up twice as often as the
  // last two: 0 and 7 both give "no-nul", only 5 gives "near-decoy".
  std::string kind = kKinds[r % kKinds.size()];
  d->tag(kind);
  Bytes magic(layout.magic.begin(), layout.magic.begin() + kMagicLength);
  if (kind == "no-nul") {
    archive[kMagicLength] = static_cast<uint8_t>(rng->range(1, 255));
  } else if (kind == "version") {
    static const std::vector<uint32_t> kVersions = {0, 2, 4, 0x10003, 0x80000003u, 0xFFFFFFFFu};
    write_u32le(archive.data() + kHeaderVersion, rng->pick(kVersions));
  } else if (kind == "cut-header") {
    archive.resize(static_cast<size_t>(rng->range(kMagicLength, kArchiveHeaderSize - 1)));
  } else if (kind == "no-magic") {
    size_t n = rng->below(3000);
    archive.clear();
    for (size_t i = 0; i < n; ++i) archive.push_back(static_cast<uint8_t>(rng->below(256)));
  } else {
    Bytes before;
    for (size_t i = rng->below(40); i > 0; --i)
      before.push_back(static_cast<uint8_t>(rng->below(256)));
    // The '!' stands where the NUL would follow a real magic; the near decoy stops one byte short
    // of the magic. "junk-before" takes neither branch and adds just the 0 to 39 random bytes.
    if (kind == "decoy") {
      before.insert(before.end(), magic.begin(), magic.end());
      before.push_back('!');
    } else if (kind == "near-decoy") {
      before.insert(before.end(), magic.begin(), magic.end() - 1);
    }
    archive.insert(archive.begin(), before.begin(), before.end());
  }
  return archive;
}
