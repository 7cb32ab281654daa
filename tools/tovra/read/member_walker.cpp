/*
 * Walks a library's member records one at a time: each call of next() passes over what is left of
 * the previous member's data, reads the next record, derives its names and data offset, and sets
 * up the stream that data() hands out. The first damage found is kept in damage_, and each later
 * call then returns false.
 */
#include "tovra/read/member_walker.h"

#include <string.h>

#include "archive/dos_name.h"

MemberWalker::MemberWalker(const ArchiveInput& input, InStream* body)
    : input_(input), library_(input, body) {}

bool MemberWalker::next(MemberEntry* entry) {
  LibraryWalk* walk = library_.walk();
  if (in_member_) {
    in_member_ = false;
    if (!library_member_end(&data_)) {
      damage_ = "the archive is corrupted: a member's data cannot be passed over";
      return false;
    }
  }
  if (!damage_.empty()) return false;
  uint8_t record[kMemberHeaderSize];
  // Taken before the record is read, so that a damage message names where the record starts.
  int64_t at = walk->position;
  switch (library_next(walk, record, &entry->fields)) {
    case RecordRead::kEnd:
      return false;
    case RecordRead::kCutShort:
      damage_ = "the member list ends inside the member record at offset " + std::to_string(at);
      return false;
    case RecordRead::kNegativeSize:
      damage_ = "the member record at offset " + std::to_string(at) + " has a negative size";
      return false;
    case RecordRead::kMember:
      break;
  }
  entry->index = index_++;
  entry->stored_name = entry->fields.name;
  char dos[kDosPathSize];
  member_output_path(entry->fields.name, "", dos);
  entry->dos_name = dos;
  // What the program's pattern *.* takes: a name with a dot in it.
  entry->program_extracts = strchr(entry->fields.name, '.') != nullptr;
  entry->data_offset = library_.file_offset();
  member_data_init(&data_, walk, entry->fields.stored_size);
  in_member_ = true;
  return true;
}
