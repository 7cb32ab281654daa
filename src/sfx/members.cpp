#include "sfx/members.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/checksum.h"
#include "archive/dos_name.h"
#include "common/console.h"
#include "common/file_util.h"
#include "common/text_format.h"
#include "methods/method_table.h"
#include "sfx/cleanup.h"
#include "sfx/dialogue.h"
#include "sfx/fatal_stop.h"
#include "sfx/platform.h"
#include "sfx/reports.h"
#include "sfx/temp_names.h"
#include "sfx/wildcard.h"

namespace {

// A member's bytes are copied in blocks of this size: where a cut falls
// among them decides the line that tells of it.
constexpr size_t kCopyBlock = 8192;
static_assert(kCopyBufferSize % kCopyBlock == 0, "the copy buffer holds whole blocks");
constexpr const char kCorrupted[] = "Warning: The archive is corrupted\n";

// Passes over a member's bytes; false (after the warning) when the seek fails.
bool pass_over(RunContext* run, LibraryWalk* walk, int32_t size) {
  if (library_pass_over(walk, size)) return true;
  print_message(&run->console, kCorrupted);
  return false;
}

// --- The member temp ---

// Closes the member temp kept open and removes it.
void drop_member_temp(RunContext* run) {
  MemberTemp* t = &run->member_temp;
  if (t->fd < 0) return;
  close(t->fd);
  t->fd = -1;
  t->ready = false;
  cleanup_remove_temp(run, t->name);
}

// The member temp for the next member's bytes, named `name`: the one kept
// open, else created (the name updated as create_temp_file does). -1 when it
// cannot be created or opened for writing.
int take_member_temp(RunContext* run, char* name) {
  MemberTemp* t = &run->member_temp;
  if (t->fd >= 0) {
    if (strcmp(t->name, name) == 0) return t->fd;
    drop_member_temp(run);
  }
  bool by_name = false;
  int fd = open_new_temp(run, name, &by_name);
  struct stat info;
  if (fd >= 0 && by_name && fstat(fd, &info) == 0) {
    t->fd = fd;
    strcpy(t->name, name);
    t->device = info.st_dev;
    t->inode = info.st_ino;
  }
  return fd;
}

// Where the member temp would be removed after its member: the one kept open
// is emptied instead (the room it took is free again, as after a removal).
void release_member_temp(RunContext* run, const char* name) {
  MemberTemp* t = &run->member_temp;
  t->ready = false;
  if (t->fd >= 0 && strcmp(t->name, name) == 0) {
    if (ftruncate(t->fd, 0) == 0) return;
    drop_member_temp(run);
  }
  cleanup_remove_temp(run, name);
}

// An entry at a member's output name that is asked about: any entry but a
// directory, also one this run cannot read, and a link whatever it points to
// (it would be replaced).
bool asks_about(const struct stat& info) { return !S_ISDIR(info.st_mode); }

// Whether `info` is the member temp kept open.
bool is_member_temp(const RunContext* run, const struct stat& info) {
  const MemberTemp* t = &run->member_temp;
  return t->fd >= 0 && info.st_dev == t->device && info.st_ino == t->inode;
}

// The run's own temporaries never collide with a member's output: a temporary
// that holds the output name moves aside to a fresh name first.
// False when the library could not move: the member must then not be written.
bool move_temporaries_aside(RunContext* run, const char* output, char* library, char* member_temp) {
  if (strcmp(output, member_temp) == 0) {
    // The member temp exists only while a member is copied: a new name suffices.
    drop_member_temp(run);
    if (!take_temp_name(run, member_temp)) member_temp[0] = '\0';
  }
  if (strcmp(output, library) != 0 || !cleanup_is_temp(run, library)) return true;
  char moved[kTempNameSize];
  if (!take_temp_name(run, moved) || !move_temp_to_free_name(run, library, moved)) return false;
  strcpy(library, moved);
  return true;
}

// Makes the way for member `m`'s output, which is watched from here on: the
// file is created at once where its name is free (no question can come);
// otherwise an entry standing there is asked about. False when the user
// declines (nothing is watched then).
bool make_way_for_output(RunContext* run, const MemberFields& m, const char* output,
                         bool writable) {
  // The member temp kept open is found as if it lived only while a
  // compressed member is copied and decoded: gone before a stored member's
  // output is created, and when the output is another name of it (a file
  // system that ignores case).
  if (m.is_stored()) drop_member_temp(run);
  cleanup_watch_output(run, output);
  if (!writable || cleanup_create_output(run)) return true;
  struct stat seen;
  bool present = lstat(output, &seen) == 0;
  if (present && is_member_temp(run, seen)) {
    drop_member_temp(run);
    present = lstat(output, &seen) == 0;
  }
  if (!present || !asks_about(seen)) return true;
  char question[kDosPathSize + 16];
  format_text(question, sizeof question, "Overwrite %s", output);
  if (ask_yes_no(run, question, 1) != 0) return true;
  cleanup_finish_output(run, false);
  return false;
}

// --- Copying a member's bytes ---

// A file that a member's bytes are copied into, through a descriptor, their
// sum taken on the way.
struct CopyTarget {
  int fd;
  const char* path;
  ChecksumState sum;
  bool write_failed;
};

// Writes the first `count` bytes of the copy buffer; false (the failure noted
// for the walk) when they could not all be written.
bool write_copied(RunContext* run, CopyTarget* target, size_t count) {
  if (target->write_failed) return false;
  const uint8_t* data = run->buffers.copy;
  if (write_all(target->fd, data, count)) {
    checksum_add(&target->sum, data, count);
    return true;
  }
  note_write_failure(run, target->path, errno);
  target->write_failed = true;
  return false;
}

// Copies the member's `size` bytes to the target block by block, the blocks
// gathered in the copy buffer and written when it is full, before a line, and
// at the end, so that the file holds exactly the whole blocks read (the bytes
// of a block cut short are not written) and a failed write stops the copy
// before any later line. A member that fits the copy buffer stays in it whole.
// Returns 1 when the member was cut short (its line printed), else 0.
int16_t copy_blocks(RunContext* run, MemberDataStream* data, CopyTarget* target, int32_t size) {
  uint8_t* buffer = run->buffers.copy;
  size_t used = 0;
  size_t remaining = static_cast<size_t>(size);
  while (remaining > 0) {
    size_t want = remaining > kCopyBlock ? kCopyBlock : remaining;
    if (used + want > kCopyBufferSize) {
      if (!write_copied(run, target, used)) return 0;
      used = 0;
    }
    if (stream_read(&data->in, buffer + used, want) != want) {
      if (!write_copied(run, target, used)) return 0;
      report_error(&run->console, remaining > kCopyBlock
                                      ? "Cannot read whatever it is, file truncated"
                                      : "Cannot read whatever it is, file truncated at end");
      return 1;
    }
    used += want;
    remaining -= want;
  }
  write_copied(run, target, used);
  return 0;
}

// Copies the member's bytes into the open `fd` that names `path`, closed
// afterwards unless it is the member temp kept open, and tests their stored
// checksum. `by_name`: an open of `path` for reading would succeed, so the sum
// taken on the way stands for the one read back from it. Returns the number
// of failures, 0 for success; a failed write is the caller's to report.
int16_t copy_member_data(RunContext* run, MemberDataStream* data, int fd, const char* path,
                         bool by_name, const MemberFields& member) {
  CopyTarget target = {fd, path, {}, false};
  checksum_start(&target.sum);
  int16_t failures = copy_blocks(run, data, &target, member.stored_size);
  if (fd != run->member_temp.fd && close(fd) != 0 && !target.write_failed) {
    note_write_failure(run, path, errno);
    target.write_failed = true;
  }
  // No checksum is worth taking after a failed write.
  if (target.write_failed) return static_cast<int16_t>(failures + 1);
  if (member.check_stored != 0) {
    uint32_t sum = by_name ? target.sum.sum : checksum_or_report(&run->console, path);
    if (!stored_bytes_verify(member, sum)) {
      report_error(&run->console, "CRC does not match");
      if (run->settings.delete_on_mismatch != 0) {
        // A temporary goes at once. The member's output goes with the failed
        // member (cleanup_finish_output), in one step with putting back
        // what stood at its name: its name is never free in between.
        if (fd == run->member_temp.fd)
          drop_member_temp(run);
        else
          cleanup_remove_temp(run, path);
        failures = static_cast<int16_t>(failures + 1);
      }
    }
  }
  return failures;
}

// The content checksum of a decoded output: the sum its destination took on
// the way when the decoder wrote it whole and it can be read back, else read.
uint32_t output_checksum(RunContext* run, const char* output) {
  const RunDestination* d = &run->destination;
  if (d->whole && strcmp(d->path, output) == 0 && access(output, R_OK) == 0) return d->sum.sum;
  return checksum_or_report(&run->console, output);
}

enum class Outcome { kGood, kFailed, kEndWalk };

// A stored member: its bytes into the output.
Outcome extract_stored(RunContext* run, MemberDataStream* data, const MemberFields& m,
                       const char* output) {
  int fd = open_destination(run, output);
  if (fd < 0) {
    report_open_failure(&run->console, output, 0);
    return Outcome::kFailed;
  }
  // Read back by name only if that can be done; the file is new and this run's.
  bool by_name = m.check_stored != 0 && access(output, R_OK) == 0;
  Outcome outcome =
      copy_member_data(run, data, fd, output, by_name, m) == 0 ? Outcome::kGood : Outcome::kFailed;
  // A full disk stays full: the walk ends with this member.
  if (report_write_failure(run)) outcome = Outcome::kEndWalk;
  return outcome;
}

// A compressed member: its bytes into the member temp, decoded into the output.
Outcome extract_compressed(RunContext* run, MemberDataStream* data, const MemberFields& m,
                           const char* output, char* member_temp) {
  MemberTemp* t = &run->member_temp;
  int16_t copied = 1;
  int fd = member_temp[0] == '\0' ? -1 : take_member_temp(run, member_temp);
  if (fd < 0) {
    report_open_failure(&run->console, member_temp, 0);
  } else {
    copied = copy_member_data(run, data, fd, member_temp, fd == t->fd, m);
  }
  Outcome outcome = copied == 0 ? Outcome::kGood : Outcome::kFailed;
  if (report_write_failure(run)) {
    // The member temp could not be written whole: a full disk stays full.
    outcome = Outcome::kEndWalk;
  } else if (copied == 0) {
    if (fd == t->fd) {
      t->ready = true;
      t->size = m.stored_size;
    }
    run->destination.whole = false;
    DecodeResult result = decode_file(&run->file_env, m.method_number(), member_temp, output);
    print_decode_message(&run->console, &result);
    int16_t decoded = result.status;
    t->ready = false;
    // A decoder that never opened its destination leaves none.
    cleanup_drop_unopened_output(run);
    // Known once the decoder has closed its output, so after the decoder's words.
    bool write_failed = report_write_failure(run);
    if (decoded == kDecodeRunEnds) end_run_with_failure(run);
    if (write_failed) {
      outcome = Outcome::kEndWalk;
    } else {
      uint32_t content = m.check_content != 0 ? output_checksum(run, output) : 0;
      if (!content_verifies(m, content, decoded)) {
        outcome = Outcome::kFailed;
        if (m.check_content != 0) {
          report_error(&run->console, "CRC does not match");
          if (run->settings.delete_on_mismatch != 0) outcome = Outcome::kEndWalk;
        }
      }
    }
  }
  release_member_temp(run, member_temp);
  return outcome;
}

}  // namespace

int16_t file_exists(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0 && asks_about(info) ? 1 : 0;
}

int16_t extract_members(RunContext* run, char* library, const char* pattern,
                        const char* destination) {
  const Console* console = &run->console;
  int32_t matched = 0;
  bool any_failed = false;
  char member_temp[kTempNameSize];
  if (!take_temp_name(run, member_temp)) member_temp[0] = '\0';

  int lib = open(library, O_RDONLY);
  if (lib < 0) {
    report_error(console, "Cannot read the extracted library file");
    return 1;
  }
  DescriptorInStream reader;
  descriptor_in_init(&reader, lib, run->buffers.library, kLibraryBufferSize);
  struct stat info;
  LibraryWalk walk;
  library_walk_init(&walk, &reader.in, fstat(lib, &info) == 0 ? info.st_size : -1);
  int16_t result = 0;
  for (;;) {
    uint8_t record[kMemberHeaderSize];
    MemberFields m;
    RecordRead read = library_next(&walk, record, &m);
    if (read == RecordRead::kEnd) break;
    if (read != RecordRead::kMember) {
      // A record cut short, or a negative size: never a read length nor a backward seek.
      print_message(console, kCorrupted);
      break;
    }
    if (wildcard_match(pattern, m.name) == 0) {
      if (!pass_over(run, &walk, m.stored_size)) break;
      continue;
    }
    matched = matched + 1;

    char output[kDosPathSize];
    member_output_path(m.name, destination, output);
    set_reserved_output_name(run, output);
    bool writable = move_temporaries_aside(run, output, library, member_temp);
    if (!make_way_for_output(run, m, output, writable)) {
      set_reserved_output_name(run, "");
      if (!pass_over(run, &walk, m.stored_size)) break;
      continue;
    }
    char line[kDosPathSize + 32];
    format_text(line, sizeof line, "\r           Extracting %s\r", output);
    print_message(console, line);

    clear_write_failure(run);
    MemberDataStream data;
    member_data_init(&data, &walk, m.stored_size);
    Outcome outcome;
    if (!writable) {
      // Writing it would empty the library being walked.
      report_open_failure(console, output, 0);
      outcome = Outcome::kFailed;
    } else if (m.is_stored()) {
      outcome = extract_stored(run, &data, m, output);
    } else {
      outcome = extract_compressed(run, &data, m, output, member_temp);
    }
    library_member_end(&data);
    // A failed member leaves nothing behind, and what stood at its name is back.
    cleanup_finish_output(run, outcome == Outcome::kGood);
    set_reserved_output_name(run, "");
    if (outcome == Outcome::kEndWalk) {
      result = 1;
      break;
    }
    if (outcome == Outcome::kFailed) any_failed = true;

    format_text(line, sizeof line, "\r           Extracted  %s\n", output);
    print_message(console, line);
  }
  drop_member_temp(run);
  close(lib);
  if (result != 0) return result;
  if (matched == 0) {
    report_error(console, "No matching files found");
    return 1;
  }
  return any_failed ? 1 : 0;
}
