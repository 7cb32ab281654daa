#include "sfx/run.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/checksum.h"
#include "archive/format.h"
#include "archive/reader.h"
#include "archive/scan.h"
#include "common/byte_source.h"
#include "common/console.h"
#include "common/file_util.h"
#include "common/text_format.h"
#include "methods/method_table.h"
#include "sfx/cleanup.h"
#include "sfx/dialogue.h"
#include "sfx/fatal_stop.h"
#include "sfx/members.h"
#include "sfx/platform.h"
#include "sfx/signal_hold.h"
#include "sfx/temp_names.h"

namespace {

// The largest self-extracting file whose sizes and offsets fit the format.
constexpr off_t kLargestSfxSize = INT32_MAX;
constexpr const char* kCredit = "self-extracting archive for";

// The reason of a failed write (a failure that set none counts as an I/O error).
int failure_errno() { return errno != 0 ? errno : EIO; }

// Prints up to `length` comment bytes that follow the header, unchanged.
void print_comment(const Console* console, FILE* file, int32_t length) {
  char chunk[512];
  int32_t left = length;
  while (left > 0) {
    size_t want =
        left < static_cast<int32_t>(sizeof chunk) ? static_cast<size_t>(left) : sizeof chunk;
    size_t n = fread(chunk, 1, want, file);
    console_write(console, chunk, n);
    if (n < want) return;
    left -= static_cast<int32_t>(n);
  }
}

// The body temp becomes the library temp; the library name is reserved by an
// exclusive create first, so no file of the user's can be replaced. The
// rename itself goes to a free name: on ext4 a rename over a file starts
// writing the renamed one out.
bool rename_body_to_library(RunContext* run, const char* body_temp, char* library_temp) {
  if (create_temp_file(run, library_temp)) {
    SignalHold hold;
    if (unlink(library_temp) == 0 && rename_no_replace(body_temp, library_temp)) {
      cleanup_forget_temp(run, body_temp);
      return true;
    }
  }
  console_printf(&run->console, "Error: Can't rename %s to %s\n", body_temp, library_temp);
  cleanup_remove_temp(run, body_temp);
  return false;
}

// The archive's offset in the program's own file, or -1.
int64_t find_own_archive(FILE* self, int64_t size) {
  ByteSource source = stdio_byte_source(self, size);
  return find_archive(&source, ArchiveSearch::kSelfExtracting);
}

}  // namespace

void print_banner(RunContext* run) {
  console_printf(&run->console, "%s %s:%ld SFX %s %s\n", archive_magic(), kBannerVersion,
                 static_cast<long>(kBannerBuild), kCredit, kPlatformName);
}

void reset_options(RunContext* run) {
  run->settings.prompts_enabled = 1;
  run->settings.delete_on_mismatch = 1;
}

int16_t run_sfx(RunContext* run, const char* executable) {
  char library_temp[kTempNameSize];
  if (!take_temp_name(run, library_temp)) library_temp[0] = '\0';
  reset_options(run);
  if (ask_yes_no(run, "Extract the contents of this SFX into the current directory", 0) == 0)
    return 1;
  int16_t r = unpack_sfx(run, executable, library_temp);
  // The library temp and anything else the run still holds.
  cleanup_remove_temps(run);
  return r != 0 ? 1 : 0;
}

int16_t unpack_sfx(RunContext* run, const char* executable, char* library_temp) {
  const Console* console = &run->console;
  char body_temp[kTempNameSize];
  if (!take_temp_name(run, body_temp)) body_temp[0] = '\0';

  // Read only: a running executable cannot be opened for writing here, and
  // nothing is ever written to it.
  FILE* self = fopen(executable, "rb");
  console_flush(console);
  if (self == nullptr) {
    report_open_failure(console, executable, 1);
    return 1;
  }
  // A size that cannot be told leaves nothing to search.
  int64_t size = stream_size(self);
  if (size < 0) size = 0;
  struct stat info;
  if (fstat(fileno(self), &info) == 0) {
    // Never moved aside nor written: a member named like it fails to open.
    run->own_file = OwnFile{true, info.st_dev, info.st_ino};
    // Sizes and offsets of the format are signed 32-bit.
    if (info.st_size > kLargestSfxSize) {
      report_error(console, "This SFX is too large for its format (2 GiB or more)");
      fclose(self);
      return 1;
    }
  }
  int64_t offset = find_own_archive(self, size);
  fclose(self);
  if (offset < 0) {
    report_error(console, "This is NOT a SFX archive");
    return 1;
  }
  uint8_t header[kArchiveHeaderSize];
  if (check_archive_header(run, executable, header, offset, size) != 0) {
    report_error(console, "This SFX does not have a valid file!!");
    return 1;
  }
  if (extract_archive_body(run, executable, body_temp, offset) != 0) return 1;

  ArchiveFields fields = read_archive_fields(header);
  if (archive_is_solid(fields)) {
    int16_t r = 1;
    if (create_temp_file(run, library_temp)) {
      clear_write_failure(run);
      r = decode_file(&run->file_env, fields.solid_method, body_temp, library_temp);
      // Known once the decoder has closed its output: after its own lines.
      if (report_write_failure(run) && r == kDecodeDone) r = kDecodeFailed;
      if (r == kDecodeRunEnds) end_run_with_failure(run);
    } else {
      report_open_failure(console, library_temp, 0);
    }
    cleanup_remove_temp(run, body_temp);
    if (r != 0) return 1;
  } else if (!rename_body_to_library(run, body_temp, library_temp)) {
    return 1;
  }
  return extract_members(run, library_temp, "*.*", "");
}

int16_t check_archive_header(RunContext* run, const char* path, uint8_t* header, int64_t offset,
                             int64_t size) {
  const Console* console = &run->console;
  FILE* file = fopen(path, "rb");
  if (file == nullptr) {
    report_open_failure(console, path, 1);
    return 1;
  }
  ByteSource source = stdio_byte_source(file, size);
  HeaderCheck check = read_archive_header(&source, offset, header);
  fclose(file);
  if (check == HeaderCheck::kNotArchive) {
    char text[64];
    format_text(text, sizeof text, "File is not a %s archive", archive_magic());
    report_error(console, text);
    return 1;
  }
  if (check == HeaderCheck::kWrongVersion) {
    report_error(console, "Wrong version archive. Cannot access its contents");
    return 1;
  }
  return 0;
}

int16_t extract_archive_body(RunContext* run, const char* executable, char* body_temp,
                             int64_t offset) {
  const Console* console = &run->console;
  FILE* self = fopen(executable, "rb");
  if (self == nullptr) {
    report_open_failure(console, executable, 1);
    return 1;
  }
  fseeko(self, static_cast<off_t>(offset), SEEK_SET);
  bool by_name = false;
  int body = body_temp[0] == '\0' ? -1 : open_new_temp(run, body_temp, &by_name);
  if (body < 0) {
    report_open_failure(console, body_temp, 0);
    fclose(self);
    cleanup_remove_temp(run, body_temp);
    return 1;
  }
  uint8_t header[kArchiveHeaderSize];
  size_t n = fread(header, 1, kArchiveHeaderSize, self);
  if (n != kArchiveHeaderSize) memset(header + n, 0, kArchiveHeaderSize - n);
  ArchiveFields fields = read_archive_fields(header);
  print_comment(console, self, fields.comment_length);
  if (fields.version != kArchiveVersion) {
    report_error(console, "Wrong version archive. Cannot access its contents");
    fclose(self);
    close(body);
    cleanup_remove_temp(run, body_temp);
    return 1;
  }
  // The rest straight from the descriptor, from where stdio has read to, in
  // large blocks, summed on the way.
  int in = fileno(self);
  lseek(in, ftello(self), SEEK_SET);
  uint8_t* buffer = run->buffers.copy;
  ChecksumState sum;
  checksum_start(&sum);
  int error = 0;
  for (;;) {
    ssize_t got = read(in, buffer, kCopyBufferSize);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    checksum_add(&sum, buffer, static_cast<size_t>(got));
    if (!write_all(body, buffer, static_cast<size_t>(got))) {
      error = failure_errno();
      break;
    }
  }
  fclose(self);
  if (close(body) != 0 && error == 0) error = failure_errno();
  if (error != 0) {
    report_write_error(console, body_temp, error);
    cleanup_remove_temp(run, body_temp);
    return 1;
  }
  // The sum taken on the way stands for the file read back when it can be read by name.
  if (fields.check_body != 0 &&
      (by_name ? sum.sum : file_checksum(console, body_temp)) != fields.body_checksum) {
    report_error(console, "CRC check failed the extracted archive");
    cleanup_remove_temp(run, body_temp);
    return 1;
  }
  return 0;
}
