/*
 * Takes one run from the opening question to the extracted members. The executable is scanned for
 * an archive, its header is tested, and what follows the header and comment is copied into a body
 * temp. That body becomes the library temp, by decoding when the archive is solid and by renaming
 * otherwise, and extract_members walks the library. A nonzero result from a step stops those
 * behind it. The names in body_temp and library_temp may change when their files are created, so
 * later steps must use the updated buffers.
 */
#include "driver/run.h"

#include <stdlib.h>
#include <string.h>

#include "archive/checksum.h"
#include "archive/format.h"
#include "archive/scan.h"
#include "driver/cleanup.h"
#include "driver/console.h"
#include "driver/format.h"
#include "driver/members.h"
#include "driver/temp_names.h"
#include "methods/registry.h"

namespace {

constexpr int32_t kCopyBuffer = 8192;
constexpr const char* kCredit = "self-extracting archive for Linux";

// Prints up to `length` comment bytes that follow the header, unchanged.
void print_comment(FILE* file, int32_t length) {
  char chunk[512];
  int32_t left = length;
  while (left > 0) {
    size_t want =
        left < static_cast<int32_t>(sizeof chunk) ? static_cast<size_t>(left) : sizeof chunk;
    size_t n = fread(chunk, 1, want, file);
    console_write(chunk, n);
    // A short read means the end of the file or an error, so a length larger than what is left
    // prints only what is there.
    if (n < want) return;
    left -= static_cast<int32_t>(n);
  }
}

// The body temp becomes the library temp; the library name is reserved by an
// exclusive create first, so no file of the user's can be replaced.
bool rename_body_to_library(const char* body_temp, char* library_temp) {
  // create_temp_file may pick another name and write it into library_temp; rename then replaces
  // the empty file it left there.
  if (create_temp_file(library_temp) && rename(body_temp, library_temp) == 0) {
    // The data now lives under library_temp, which has its own registry entry, so the old name is
    // dropped.
    cleanup_forget_temp(body_temp);
    return true;
  }
  console_printf("Error: Can't rename %s to %s\n", body_temp, library_temp);
  cleanup_remove_temp(body_temp);
  return false;
}

}  // namespace

void print_banner() {
  console_printf("%s %s:%ld SFX %s\n", archive_magic(), kBannerVersion,
                 static_cast<long>(kBannerBuild), kCredit);
}

void reset_options() {
  prompts_enabled = 1;
  delete_on_mismatch = 1;
}

int16_t run_sfx(const char* executable) {
  char library_temp[kTempNameSize];
  if (!take_temp_name(library_temp)) library_temp[0] = '\0';
  reset_options();
  // reset_options comes first because with prompts off the default of 0 would end the run here.
  // Declining needs no cleanup: a name was picked, but no file created.
  if (ask_yes_no("Extract the contents of this SFX into the current directory", 0) == 0) return 1;
  int16_t r = unpack_sfx(executable, library_temp);
  // The library temp and anything else the run still holds.
  cleanup_remove_temps();
  return r != 0 ? 1 : 0;
}

int32_t stream_size(FILE* file) {
  long here = ftell(file);
  fseek(file, 0, SEEK_END);
  long size = ftell(file);
  fseek(file, here, SEEK_SET);
  return static_cast<int32_t>(size);
}

int32_t file_size(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) return 0;
  int32_t size = stream_size(file);
  fclose(file);
  return size;
}

int16_t unpack_sfx(const char* executable, char* library_temp) {
  return unpack_archive(executable, library_temp, kScanStart, "*.*");
}

int16_t unpack_archive(const char* executable, char* library_temp, int32_t scan_start,
                       const char* pattern) {
  int32_t size = file_size(executable);
  char body_temp[kTempNameSize];
  if (!take_temp_name(body_temp)) body_temp[0] = '\0';

  // Read only: a running executable cannot be opened for writing here, and
  // nothing is ever written to it.
  FILE* self = fopen(executable, "rb");
  console_flush();
  if (self == nullptr) {
    report_open_failure(executable, 1);
    return 1;
  }
  int32_t offset = scan_for_archive(self, size, scan_start);
  fclose(self);
  if (offset < 0) {
    report_error("This is NOT a SFX archive");
    return 1;
  }
  uint8_t header[kArchiveHeaderSize];
  if (check_archive_header(executable, header, offset) != 0) {
    report_error("This SFX does not have a valid file!!");
    return 1;
  }
  // On failure the body temp has already been removed.
  if (extract_archive_body(executable, body_temp, offset) != 0) return 1;

  ArchiveFields fields = read_archive_fields(header);
  // A solid archive's body is one compressed stream that decodes into the library; any other body
  // is the library already and needs only the new name.
  if ((fields.flags & kFlagSolid) != 0) {
    int16_t r = 1;
    if (create_temp_file(library_temp)) {
      r = decode_file(fields.solid_method, body_temp, library_temp);
    } else {
      report_open_failure(library_temp, 0);
    }
    cleanup_remove_temp(body_temp);
    if (r != 0) return 1;
  } else if (!rename_body_to_library(body_temp, library_temp)) {
    return 1;
  }
  return extract_members(library_temp, pattern, "");
}

int16_t check_archive_header(const char* path, uint8_t* header, int32_t offset) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) {
    report_open_failure(path, 1);
    return 1;
  }
  size_t n = 0;
  // n stays 0 when the seek fails, and the length test below comes first, so unread header bytes
  // are never compared.
  if (fseek(file, offset, SEEK_SET) == 0) n = fread(header, 1, kArchiveHeaderSize, file);
  fclose(file);
  // A header cut short by the end of the file is no header.
  if (n != kArchiveHeaderSize ||
      memcmp(header + kHeaderMagic, archive_magic(), kMagicLength) != 0 ||
      header[kHeaderMagic + kMagicLength] != '\0') {
    char text[64];
    format_text(text, sizeof text, "File is not a %s archive", archive_magic());
    report_error(text);
    return 1;
  }
  if (read_archive_fields(header).version != kArchiveVersion) {
    report_error("Wrong version archive. Cannot access its contents");
    return 1;
  }
  return 0;
}

int16_t extract_archive_body(const char* executable, char* body_temp, int32_t offset) {
  FILE* self = fopen(executable, "rb");
  if (self == nullptr) {
    report_open_failure(executable, 1);
    return 1;
  }
  fseek(self, offset, SEEK_SET);
  if (body_temp[0] == '\0' || !create_temp_file(body_temp)) {
    report_open_failure(body_temp, 0);
    fclose(self);
    return 1;
  }
  FILE* body = fopen(body_temp, "wb");
  if (body == nullptr) {
    report_open_failure(body_temp, 0);
    fclose(self);
    cleanup_remove_temp(body_temp);
    return 1;
  }
  uint8_t header[kArchiveHeaderSize];
  size_t n = fread(header, 1, kArchiveHeaderSize, self);
  // Zeros fill in for missing bytes, so the fields do not depend on what the stack held.
  if (n != kArchiveHeaderSize) memset(header + n, 0, kArchiveHeaderSize - n);
  ArchiveFields fields = read_archive_fields(header);
  // This also moves self past the comment; without it the comment's bytes would be copied into the
  // body.
  print_comment(self, fields.comment_length);
  if (fields.version != kArchiveVersion) {
    report_error("Wrong version archive. Cannot access its contents");
    fclose(self);
    fclose(body);
    cleanup_remove_temp(body_temp);
    return 1;
  }
  // Buffer for the copy below, which runs to the end of the file: 20000 bytes arrive as 8192, 8192
  // and 3616, then a read of 0 ends the loop.
  uint8_t* buffer = static_cast<uint8_t*>(malloc(kCopyBuffer));
  if (buffer == nullptr) {
    console_printf("Out of memory while allocating %ld\n", static_cast<long>(kCopyBuffer));
    fclose(self);
    fclose(body);
    cleanup_remove_temp(body_temp);
    return 1;
  }
  while ((n = fread(buffer, 1, kCopyBuffer, self)) > 0) fwrite(buffer, 1, n, body);
  free(buffer);
  fclose(self);
  // Closing writes out what stdio still buffers; file_checksum opens the file by name and would
  // otherwise miss the last bytes.
  fclose(body);
  if (fields.check_body != 0 && file_checksum(body_temp) != fields.body_checksum) {
    report_error("CRC check failed the extracted archive");
    cleanup_remove_temp(body_temp);
    return 1;
  }
  return 0;
}
