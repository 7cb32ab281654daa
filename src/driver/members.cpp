#include "driver/members.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "archive/checksum.h"
#include "archive/dos_name.h"
#include "common/console.h"
#include "common/file_util.h"
#include "common/text_format.h"
#include "driver/cleanup.h"
#include "driver/dialogue.h"
#include "driver/platform.h"
#include "driver/temp_names.h"
#include "driver/wildcard.h"
#include "methods/registry.h"

namespace {

constexpr int32_t kCopyBuffer = 8192;
constexpr const char kCorrupted[] = "Warning: The archive is corrupted\n";

// Passes over a member's bytes; false (after the warning) when the seek fails.
bool pass_over(RunContext* run, LibraryWalk* walk, int32_t size) {
  if (library_pass_over(walk, size)) return true;
  print_message(&run->console, kCorrupted);
  return false;
}

// The run's own temporaries never collide with a member's output: a temporary
// that holds the output name moves aside to a fresh name first.
// False when the library could not move: the member must then not be written.
bool move_temporaries_aside(RunContext* run, const char* output, char* library,
                            char* member_temp) {
  if (strcmp(output, member_temp) == 0) {
    // The member temp exists only while a member is copied: a new name suffices.
    if (!take_temp_name(run, member_temp)) member_temp[0] = '\0';
  }
  if (strcmp(output, library) != 0 || !cleanup_is_temp(run, library)) return true;
  char moved[kTempNameSize];
  if (!take_temp_name(run, moved)) return false;
  SignalHold hold;
  if (rename(library, moved) != 0) return false;
  cleanup_rename_temp(run, library, moved);
  strcpy(library, moved);
  return true;
}

enum class Outcome { kGood, kFailed, kEndWalk };

// A compressed member: its bytes into the member temp, decoded into the output.
Outcome extract_compressed(RunContext* run, MemberDataStream* data, const MemberFields& m,
                           const char* output, char* member_temp) {
  int16_t copied;
  if (member_temp[0] == '\0' || !create_temp_file(run, member_temp)) {
    report_open_failure(&run->console, member_temp, 0);
    copied = 1;
  } else {
    copied = copy_member_data(run, data, member_temp, m.stored_size, m);
  }
  Outcome outcome = copied == 0 ? Outcome::kGood : Outcome::kFailed;
  if (report_write_failure(run)) {
    // The member temp could not be written whole: a full disk stays full.
    outcome = Outcome::kEndWalk;
  } else if (copied == 0) {
    int16_t decoded = decode_file(&run->file_env, m.method_number(), member_temp, output);
    // Known once the decoder has closed its output, so after the decoder's own lines.
    bool write_failed = report_write_failure(run);
    if (decoded == kDecodeRunEnds) end_run_with_failure(run);
    if (write_failed) {
      outcome = Outcome::kEndWalk;
    } else {
      uint32_t content = m.check_content != 0 ? file_checksum(&run->console, output) : 0;
      if (!content_verifies(m, content, decoded)) {
        outcome = Outcome::kFailed;
        if (m.check_content != 0) {
          report_error(&run->console, "CRC does not match");
          if (run->settings.delete_on_mismatch != 0) outcome = Outcome::kEndWalk;
        }
      }
    }
  }
  cleanup_remove_temp(run, member_temp);
  return outcome;
}

// Reads `count` bytes of the member into `buffer`; true when all arrived.
bool read_block(MemberDataStream* data, uint8_t* buffer, size_t count) {
  return stream_read(&data->in, buffer, count) == count;
}

// The reason of a failed write (a failure that set none counts as an I/O error).
int failure_errno() { return errno != 0 ? errno : EIO; }

// Writes `count` bytes to `out`; false (the failure noted for the walk) when
// they could not all be written.
bool write_block(RunContext* run, FILE* out, const char* path, const uint8_t* buffer,
                 size_t count) {
  if (fwrite(buffer, 1, count, out) == count) return true;
  note_write_failure(run, path, failure_errno());
  return false;
}

// Flushes and closes `out`; false when a write failed before or now (noted).
bool close_written(RunContext* run, FILE* out, const char* path, bool failed) {
  if (fflush(out) != 0 && !failed) {
    note_write_failure(run, path, failure_errno());
    failed = true;
  }
  if (fclose(out) != 0 && !failed) {
    note_write_failure(run, path, failure_errno());
    failed = true;
  }
  return !failed;
}

}  // namespace

int16_t file_exists(const char* path) {
  // Any entry but a directory counts, also one this run cannot read, and a
  // link whatever it points to: it would be replaced, so it is asked about.
  struct stat info;
  if (lstat(path, &info) != 0) return 0;
  return S_ISDIR(info.st_mode) ? 0 : 1;
}

int16_t copy_member_data(RunContext* run, MemberDataStream* data, const char* path, int32_t size,
                         const MemberFields& member) {
  const Console* console = &run->console;
  int16_t failures = 0;
  FILE* out = open_destination(run, path);
  if (out == nullptr) {
    report_open_failure(console, path, 0);
    return 1;
  }
  bool write_failed = false;
  uint8_t* buffer = static_cast<uint8_t*>(malloc(kCopyBuffer));
  if (buffer == nullptr) {
    report_out_of_memory(console);
    failures = 1;
  } else {
    int32_t remaining = size;
    bool cut = false;
    while (remaining > kCopyBuffer) {
      if (!read_block(data, buffer, kCopyBuffer)) {
        report_error(console, "Cannot read whatever it is, file truncated");
        failures = static_cast<int16_t>(failures + 1);
        cut = true;
        break;
      }
      if (!write_block(run, out, path, buffer, kCopyBuffer)) {
        write_failed = true;
        break;
      }
      remaining -= kCopyBuffer;
    }
    if (!cut && !write_failed && remaining != 0) {
      size_t want = static_cast<size_t>(remaining);
      if (read_block(data, buffer, want)) {
        write_failed = !write_block(run, out, path, buffer, want);
      } else {
        report_error(console, "Cannot read whatever it is, file truncated at end");
        failures = static_cast<int16_t>(failures + 1);
      }
    }
    free(buffer);
  }
  // A failed write is the caller's to report; no checksum is worth taking then.
  if (!close_written(run, out, path, write_failed)) return static_cast<int16_t>(failures + 1);
  if (member.check_stored != 0 &&
      !stored_bytes_verify(member, file_checksum(console, path))) {
    report_error(console, "CRC does not match");
    if (run->settings.delete_on_mismatch != 0) {
      remove(path);
      failures = static_cast<int16_t>(failures + 1);
    }
  }
  return failures;
}

int16_t extract_members(RunContext* run, char* library, const char* pattern,
                        const char* destination) {
  const Console* console = &run->console;
  int32_t matched = 0;
  bool any_failed = false;
  char member_temp[kTempNameSize];
  if (!take_temp_name(run, member_temp)) member_temp[0] = '\0';

  FILE* lib = fopen(library, "rb");
  if (lib == nullptr) {
    report_error(console, "Cannot read the extracted library file");
    return 1;
  }
  // Off the stack: the program's stack stays small.
  FileInStream* reader = static_cast<FileInStream*>(malloc(sizeof(FileInStream)));
  if (reader == nullptr) {
    report_out_of_memory(console);
    fclose(lib);
    return 1;
  }
  file_in_init(reader, lib);
  LibraryWalk walk;
  library_walk_init(&walk, &reader->in, stream_size(lib));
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

    if (writable && file_exists(output) != 0) {
      char question[kDosPathSize + 16];
      format_text(question, sizeof question, "Overwrite %s", output);
      if (ask_yes_no(run, question, 1) == 0) {
        set_reserved_output_name(run, "");
        if (!pass_over(run, &walk, m.stored_size)) break;
        continue;
      }
    }
    char line[kDosPathSize + 32];
    format_text(line, sizeof line, "\r           Extracting %s\r", output);
    print_message(console, line);

    clear_write_failure(run);
    cleanup_watch_output(run, output);
    MemberDataStream data;
    member_data_init(&data, &walk, m.stored_size);
    Outcome outcome;
    if (!writable) {
      // Writing it would empty the library being walked.
      report_open_failure(console, output, 0);
      outcome = Outcome::kFailed;
    } else if (m.is_stored()) {
      outcome = copy_member_data(run, &data, output, m.stored_size, m) == 0 ? Outcome::kGood
                                                                            : Outcome::kFailed;
      // A full disk stays full: the walk ends with this member.
      if (report_write_failure(run)) outcome = Outcome::kEndWalk;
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
  free(reader);
  fclose(lib);
  if (result != 0) return result;
  if (matched == 0) {
    report_error(console, "No matching files found");
    return 1;
  }
  return any_failed ? 1 : 0;
}
