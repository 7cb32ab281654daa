#include "driver/members.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "archive/checksum.h"
#include "archive/format.h"
#include "driver/cleanup.h"
#include "driver/console.h"
#include "driver/dos_path.h"
#include "driver/format.h"
#include "driver/run.h"
#include "driver/temp_names.h"
#include "driver/wildcard.h"
#include "methods/registry.h"

int32_t delete_on_mismatch = 1;

namespace {

constexpr int32_t kCopyBuffer = 8192;

// The stream position as the walk compares it: a signed 32-bit value.
int32_t stream_position(FILE* file) { return static_cast<int32_t>(ftell(file)); }

// Passes over a member's bytes; false (after the warning) when the seek fails.
bool pass_over(FILE* library, int32_t size) {
  if (fseek(library, size, SEEK_CUR) == 0) return true;
  print_message("Warning: The archive is corrupted\n");
  return false;
}

// The run's own temporaries never collide with a member's output: a temporary
// that holds the output name moves aside to a fresh name first.
// False when the library could not move: the member must then not be written.
bool move_temporaries_aside(const char* output, char* library, char* member_temp) {
  if (strcmp(output, member_temp) == 0) {
    // The member temp exists only while a member is copied: a new name suffices.
    if (!take_temp_name(member_temp)) member_temp[0] = '\0';
  }
  if (strcmp(output, library) != 0 || !cleanup_is_temp(library)) return true;
  char moved[kTempNameSize];
  if (!take_temp_name(moved) || rename(library, moved) != 0) return false;
  cleanup_rename_temp(library, moved);
  strcpy(library, moved);
  return true;
}

enum class Outcome { kGood, kFailed, kEndWalk };

// A compressed member: its bytes into the member temp, decoded into the output.
Outcome extract_compressed(FILE* library, const MemberFields& m, const uint8_t* record,
                           const char* output, char* member_temp) {
  int16_t copied;
  if (member_temp[0] == '\0' || !create_temp_file(member_temp)) {
    report_open_failure(member_temp, 0);
    fseek(library, m.stored_size, SEEK_CUR);
    copied = 1;
  } else {
    copied = copy_member_data(library, member_temp, m.stored_size, record);
  }
  Outcome outcome = copied == 0 ? Outcome::kGood : Outcome::kFailed;
  if (copied == 0) {
    int16_t decoded = decode_file(m.method_number(), member_temp, output);
    if (m.check_content != 0) {
      if (file_checksum(output) != m.content_checksum) {
        report_error("CRC does not match");
        outcome = Outcome::kFailed;
        if (delete_on_mismatch != 0) outcome = Outcome::kEndWalk;
      }
    } else if (decoded != 0) {
      outcome = Outcome::kFailed;
    }
  }
  cleanup_remove_temp(member_temp);
  return outcome;
}

}  // namespace

int16_t file_exists(const char* path) {
  // Any entry but a directory counts, also one this run cannot read: a file
  // that cannot be read may still be written, and must not be replaced unasked.
  struct stat info;
  if (lstat(path, &info) != 0) return 0;
  if (S_ISDIR(info.st_mode)) return 0;
  if (S_ISLNK(info.st_mode) && stat(path, &info) == 0 && S_ISDIR(info.st_mode)) return 0;
  return 1;
}

int16_t copy_member_data(FILE* library, const char* path, int32_t size, const uint8_t* record) {
  int16_t failures = 0;
  FILE* out = open_destination(path);
  if (out == nullptr) {
    report_open_failure(path, 0);
    fseek(library, size, SEEK_CUR);
    return 1;
  }
  uint8_t* buffer = static_cast<uint8_t*>(malloc(kCopyBuffer));
  if (buffer == nullptr) {
    report_out_of_memory();
    fclose(out);
    fseek(library, size, SEEK_CUR);
    failures = 1;
  } else {
    int32_t remaining = size;
    bool cut = false;
    while (remaining > kCopyBuffer) {
      if (fread(buffer, 1, kCopyBuffer, library) != static_cast<size_t>(kCopyBuffer)) {
        report_error("Cannot read whatever it is, file truncated");
        failures = static_cast<int16_t>(failures + 1);
        cut = true;
        break;
      }
      fwrite(buffer, 1, kCopyBuffer, out);
      remaining -= kCopyBuffer;
    }
    if (!cut && remaining != 0) {
      size_t want = static_cast<size_t>(remaining);
      if (fread(buffer, 1, want, library) == want) {
        fwrite(buffer, 1, want, out);
      } else {
        report_error("Cannot read whatever it is, file truncated at end");
        failures = static_cast<int16_t>(failures + 1);
      }
    }
    free(buffer);
    fclose(out);
  }
  MemberFields fields = read_member_fields(record);
  if (fields.check_stored != 0 && file_checksum(path) != fields.stored_checksum) {
    report_error("CRC does not match");
    if (delete_on_mismatch != 0) {
      remove(path);
      failures = static_cast<int16_t>(failures + 1);
    }
  }
  return failures;
}

int16_t extract_members(char* library, const char* pattern, const char* destination) {
  int32_t matched = 0;
  bool any_failed = false;
  char member_temp[kTempNameSize];
  if (!take_temp_name(member_temp)) member_temp[0] = '\0';

  FILE* lib = fopen(library, "rb");
  if (lib == nullptr) {
    report_error("Cannot read the extracted library file");
    return 1;
  }
  int32_t size = stream_size(lib);
  while (stream_position(lib) < size) {
    uint8_t record[kMemberHeaderSize];
    if (fread(record, 1, kMemberHeaderSize, lib) != kMemberHeaderSize) {
      print_message("Warning: The archive is corrupted\n");
      break;
    }
    MemberFields m = read_member_fields(record);
    if (m.stored_size < 0) {
      // Never a read length nor a backward seek.
      print_message("Warning: The archive is corrupted\n");
      break;
    }
    if (wildcard_match(pattern, m.name) == 0) {
      if (!pass_over(lib, m.stored_size)) break;
      continue;
    }
    matched = matched + 1;

    char output[kDosPathSize];
    member_output_path(m.name, destination, output);
    set_reserved_output_name(output);
    bool writable = move_temporaries_aside(output, library, member_temp);

    if (writable && file_exists(output) != 0) {
      char question[kDosPathSize + 16];
      format_text(question, sizeof question, "Overwrite %s", output);
      if (ask_yes_no(question, 1) == 0) {
        set_reserved_output_name("");
        if (!pass_over(lib, m.stored_size)) break;
        continue;
      }
    }
    char line[kDosPathSize + 32];
    format_text(line, sizeof line, "\r           Extracting %s\r", output);
    print_message(line);

    cleanup_watch_output(output);
    Outcome outcome;
    if (!writable) {
      // Writing it would empty the library being walked.
      report_open_failure(output, 0);
      fseek(lib, m.stored_size, SEEK_CUR);
      outcome = Outcome::kFailed;
    } else if (m.is_stored()) {
      outcome = copy_member_data(lib, output, m.stored_size, record) == 0 ? Outcome::kGood
                                                                          : Outcome::kFailed;
    } else {
      outcome = extract_compressed(lib, m, record, output, member_temp);
    }
    // A failed member leaves nothing behind, but only what this run wrote is removed.
    if (outcome != Outcome::kGood && cleanup_output_written()) remove(output);
    cleanup_end_output();
    set_reserved_output_name("");
    if (outcome == Outcome::kEndWalk) {
      fclose(lib);
      return 1;
    }
    if (outcome == Outcome::kFailed) any_failed = true;

    format_text(line, sizeof line, "\r           Extracted  %s\n", output);
    print_message(line);
  }
  fclose(lib);
  if (matched == 0) {
    report_error("No matching files found");
    return 1;
  }
  return any_failed ? 1 : 0;
}
