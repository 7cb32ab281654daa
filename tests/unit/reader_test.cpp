// The archive reader that the program and the CLI share: where an archive
// lies, its header test, the extent of its parts, the walk over a library
// and the rule that says whether a member verifies.
#include "archive/reader.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "support/archive_layout.h"
#include "support/bit_stream_test_util.h"
#include "support/sfx_fixture.h"

namespace {

using bit_stream_test::join;

const Bytes kAlone = build_archive(ArchiveLayout{});
const Bytes kMagicNoNul = to_bytes("TOVRAx");

// A read of no bytes never reaches the source: an empty buffer's null
// pointer once went on to memcpy in the memory source (found by fuzzing).
TEST(SourceRead, NoBytesAsksNothingOfTheSource) {
  struct Counted {
    const Bytes* data;
    int calls;
  };
  const Bytes file = to_bytes("0123456789");
  Counted counted{&file, 0};
  ByteSource source{[](void* handle, int64_t offset, uint8_t* data, size_t count) {
                      Counted* c = static_cast<Counted*>(handle);
                      ++c->calls;
                      memcpy(data, c->data->data() + offset, count);
                      return count;
                    },
                    &counted, static_cast<int64_t>(file.size())};
  EXPECT_EQ(source_read(&source, 3, nullptr, 0), 0u);
  EXPECT_EQ(counted.calls, 0);
  uint8_t two[2];
  EXPECT_EQ(source_read(&source, 8, two, 5), 2u);
  EXPECT_EQ(counted.calls, 1);
  EXPECT_EQ(two[1], '9');
  ByteSource memory = memory_byte_source(file.data(), file.size());
  std::vector<uint8_t> none;
  EXPECT_EQ(source_read(&memory, 0, none.data(), none.size()), 0u);
}

TEST(FindArchive, AloneOrBehindAProgram) {
  const Bytes program(kScanStart + 7, 'p');
  struct Case {
    const char* name;
    Bytes file;
    int64_t self_extracting;  // ArchiveSearch::kSelfExtracting
    int64_t any_file;         // ArchiveSearch::kAnyFile
  };
  const Case cases[] = {
      {"archive alone", kAlone, -1, 0},
      {"letters at 0 without their NUL", join({kMagicNoNul, Bytes(100, 0)}), -1, -1},
      {"behind a program", join({program, kAlone}), kScanStart + 7, kScanStart + 7},
      {"at the scan start", build_sfx(Bytes(10, 'p'), kAlone), kScanStart, kScanStart},
      // A program that starts with an archive of its own: the program finds
      // the later one, the CLI the one at 0.
      {"at 0 and later", join({kAlone, Bytes(kScanStart, 0), kAlone}), kScanStart + 36, 0},
      {"only before the scan start", join({Bytes(100, 0), kAlone, Bytes(kScanStart, 0)}), -1, -1},
      {"empty", {}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteSource source = memory_byte_source(c.file.data(), c.file.size());
    EXPECT_EQ(find_archive(&source, ArchiveSearch::kSelfExtracting), c.self_extracting);
    EXPECT_EQ(find_archive(&source, ArchiveSearch::kAnyFile), c.any_file);
  }
}

TEST(ReadArchiveHeader, ValidCutAndWrongVersions) {
  ArchiveLayout no_nul;
  no_nul.magic[kMagicLength] = 'x';
  ArchiveLayout version_4;
  version_4.version = 4;
  ArchiveLayout version_high;
  version_high.version = 0x103;  // 3 in its low byte only
  ArchiveLayout version_2;
  version_2.version = 2;
  struct Case {
    const char* name;
    Bytes file;
    int64_t offset;
    HeaderCheck expected;
  };
  const Case cases[] = {
      {"valid", kAlone, 0, HeaderCheck::kValid},
      {"valid later", join({Bytes(9, 0), kAlone}), 9, HeaderCheck::kValid},
      {"cut by a byte", Bytes(kAlone.begin(), kAlone.end() - 1), 0, HeaderCheck::kNotArchive},
      {"offset past the end", kAlone, 100, HeaderCheck::kNotArchive},
      {"sixth byte not NUL", build_archive(no_nul), 0, HeaderCheck::kNotArchive},
      {"version 4", build_archive(version_4), 0, HeaderCheck::kWrongVersion},
      {"version 0x103", build_archive(version_high), 0, HeaderCheck::kWrongVersion},
      {"version 2", build_archive(version_2), 0, HeaderCheck::kWrongVersion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteSource source = memory_byte_source(c.file.data(), c.file.size());
    uint8_t header[kArchiveHeaderSize];
    memset(header, 0xEE, sizeof header);
    EXPECT_EQ(read_archive_header(&source, c.offset, header), c.expected);
    // What the file holds, and zeros where it ends.
    for (int i = 0; i < kArchiveHeaderSize; ++i) {
      int64_t at = c.offset + i;
      uint8_t want = at < static_cast<int64_t>(c.file.size()) ? c.file[at] : 0;
      ASSERT_EQ(header[i], want) << "byte " << i;
    }
  }
}

TEST(ArchiveExtent, CommentAndBodyBounds) {
  struct Case {
    const char* name;
    int32_t comment_length;
    int64_t offset, file_size;
    ArchiveExtent expected;
  };
  const Case cases[] = {
      {"comment and body", 5, 100, 200, {100, 136, 141, 141, 200}},
      {"no comment", 0, 0, 50, {0, 36, 36, 36, 50}},
      {"negative length reads as none", -7, 0, 50, {0, 36, 36, 36, 50}},
      {"comment to the end exactly", 14, 0, 50, {0, 36, 50, 50, 50}},
      {"comment past the end", 15, 0, 50, {0, 36, 50, 50, 50}},
      {"largest length", 0x7FFFFFFF, 0, 50, {0, 36, 50, 50, 50}},
      {"header cut by the end", 3, 0, 20, {0, 20, 20, 20, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveFields fields{};
    fields.comment_length = c.comment_length;
    ArchiveExtent e = archive_extent(fields, c.offset, c.file_size);
    EXPECT_EQ(e.header, c.expected.header);
    EXPECT_EQ(e.comment_begin, c.expected.comment_begin);
    EXPECT_EQ(e.comment_end, c.expected.comment_end);
    EXPECT_EQ(e.body_begin, c.expected.body_begin);
    EXPECT_EQ(e.body_end, c.expected.body_end);
  }
}

// Where a walk reads its library from: memory, or a file whose stream seeks
// past unread data (through stdio, or read(2) in blocks of 5 bytes, so that
// records and data lie across blocks).
enum class From { kMemory, kStdioFile, kDescriptor };

// What a walk over a library gives, record by record: "name:content" for a
// member (its data read through the member stream), then how the walk ended.
std::vector<std::string> walk_library(const Bytes& library, bool size_known, size_t read_at_most,
                                      int64_t* position = nullptr, From from = From::kMemory) {
  MemoryInStream memory;
  memory_in_init(&memory, library.data(), library.size());
  FILE* file = tmpfile();
  if (!library.empty()) fwrite(library.data(), 1, library.size(), file);
  fflush(file);
  rewind(file);
  auto from_file = std::make_unique<FileInStream>();
  file_in_init(from_file.get(), file);
  uint8_t blocks[5];
  DescriptorInStream from_descriptor;
  descriptor_in_init(&from_descriptor, fileno(file), blocks, sizeof blocks);
  InStream* in = from == From::kStdioFile    ? &from_file->in
                 : from == From::kDescriptor ? &from_descriptor.in
                                             : &memory.in;
  LibraryWalk walk;
  library_walk_init(&walk, in, size_known ? static_cast<int64_t>(library.size()) : -1);
  std::vector<std::string> seen;
  for (;;) {
    uint8_t record[kMemberHeaderSize];
    MemberFields member;
    RecordRead read = library_next(&walk, record, &member);
    if (read == RecordRead::kEnd) {
      seen.push_back("end");
      break;
    }
    if (read == RecordRead::kCutShort) {
      seen.push_back("cut record");
      break;
    }
    if (read == RecordRead::kNegativeSize) {
      seen.push_back("negative size");
      break;
    }
    MemberDataStream data;
    member_data_init(&data, &walk, member.stored_size);
    std::string content;
    for (int c; content.size() < read_at_most && (c = stream_get(&data.in)) >= 0;)
      content.push_back(static_cast<char>(c));
    bool passed = library_member_end(&data);
    seen.push_back(std::string(member.name) + ":" + content + (data.cut_short ? " (cut)" : "") +
                   (passed ? "" : " (stuck)"));
    if (!passed) break;
  }
  if (position != nullptr) *position = walk.position;
  fclose(file);
  return seen;
}

TEST(LibraryWalk, RecordsDataAndEnds) {
  MemberRecord negative = stored_member("neg.txt", "x");
  negative.stored_size = -1;
  MemberRecord too_long = stored_member("long.txt", "abc");
  too_long.stored_size = 10;
  const Bytes two = build_library({stored_member("a.txt", "alpha"), stored_member("b.txt", "")});
  // The same whether the library's size is known, as a file's, or not, as a
  // body decoded while it is walked.
  struct Case {
    const char* name;
    Bytes library;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"empty", {}, {"end"}},
      {"two members", two, {"a.txt:alpha", "b.txt:", "end"}},
      {"cut inside a record", Bytes(two.begin(), two.end() - 1), {"a.txt:alpha", "cut record"}},
      {"a byte after the last member",
       join({two, Bytes{0}}),
       {"a.txt:alpha", "b.txt:", "cut record"}},
      {"negative size",
       build_library({stored_member("a.txt", "alpha"), negative}),
       {"a.txt:alpha", "negative size"}},
      // The data end with the library: what is there is read, the member is
      // known to be cut, and the walk ends there.
      {"data past the end", build_library({too_long}), {"long.txt:abc (cut)", "end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(walk_library(c.library, true, 1000), c.seen);
    EXPECT_EQ(walk_library(c.library, true, 1000, nullptr, From::kStdioFile), c.seen);
    EXPECT_EQ(walk_library(c.library, true, 1000, nullptr, From::kDescriptor), c.seen);
    EXPECT_EQ(walk_library(c.library, false, 1000), c.seen);
  }
}

// A member's unread data are passed over, and the walk's position counts
// every byte read or passed.
TEST(LibraryWalk, UnreadDataArePassedOver) {
  const Bytes library = build_library({stored_member("a.txt", "alpha"),
                                       stored_member("b.txt", "beta"), stored_member("c.txt", "")});
  for (bool size_known : {true, false}) {
    SCOPED_TRACE(size_known ? "size known" : "size unknown");
    int64_t position = 0;
    EXPECT_EQ(walk_library(library, size_known, 2, &position),
              (std::vector<std::string>{"a.txt:al", "b.txt:be", "c.txt:", "end"}));
    EXPECT_EQ(position, static_cast<int64_t>(library.size()));
  }
  for (From from : {From::kStdioFile, From::kDescriptor}) {
    int64_t position = 0;
    EXPECT_EQ(walk_library(library, true, 2, &position, from),
              (std::vector<std::string>{"a.txt:al", "b.txt:be", "c.txt:", "end"}));
    EXPECT_EQ(position, static_cast<int64_t>(library.size()));
  }
}

TEST(MemberVerdict, StoredAndContentRules) {
  MemberFields m{};
  m.stored_checksum = 7;
  m.content_checksum = 9;
  struct Case {
    uint32_t check_stored, check_content;
    uint32_t stored_sum, content_sum;
    int16_t decode_status;
    bool stored_ok, content_ok;
  };
  const Case cases[] = {
      {1, 1, 7, 9, 0, true, true},
      {1, 1, 8, 9, 0, false, true},
      {0, 1, 8, 9, 0, true, true},
      {1, 1, 7, 10, 0, true, false},
      // With its checksum tested, the content decides whatever the decoder said.
      {1, 1, 7, 9, 1, true, true},
      {1, 1, 7, 10, 1, true, false},
      // Without it, the decoder's result decides.
      {1, 0, 7, 10, 0, true, true},
      {1, 0, 7, 9, 1, true, false},
      {1, 0, 7, 9, 2, true, false},
      {2, 2, 7, 9, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "checks " << c.check_stored << "/" << c.check_content << ", sums "
                 << c.stored_sum << "/" << c.content_sum << ", status " << c.decode_status);
    m.check_stored = c.check_stored;
    m.check_content = c.check_content;
    EXPECT_EQ(stored_bytes_verify(m, c.stored_sum), c.stored_ok);
    EXPECT_EQ(content_verifies(m, c.content_sum, c.decode_status), c.content_ok);
  }
}

}  // namespace
