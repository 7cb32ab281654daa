#include "sfx/run.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/checksum.h"
#include "archive/format.h"
#include "archive/reader.h"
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
#include "sfx/reports.h"
#include "sfx/temp_names.h"

namespace {

// The largest self-extracting file whose sizes and offsets fit the format.
constexpr off_t kLargestSfxSize = INT32_MAX;

// The reason of a failed write (a failure that set none counts as an I/O error).
int failure_errno() { return errno != 0 ? errno : EIO; }

// Prints up to `length` comment bytes from `begin` of the own file,
// unchanged; the offset where they end (earlier when the file ends first).
int64_t print_comment(const Console* console, const ByteSource* self, int64_t begin, int32_t length,
                      uint8_t* buffer) {
  int64_t at = begin;
  int64_t left = length;
  while (left > 0) {
    size_t want =
        left < static_cast<int64_t>(kCopyBufferSize) ? static_cast<size_t>(left) : kCopyBufferSize;
    size_t n = source_read(self, at, buffer, want);
    console_write(console, reinterpret_cast<const char*>(buffer), n);
    at += static_cast<int64_t>(n);
    if (n < want) break;
    left -= static_cast<int64_t>(n);
  }
  return at;
}

// The body temp becomes the library temp by a rename that never replaces an
// entry and never gives a name up on the way: when the library name has been
// taken meanwhile (by another run in the same directory), the next free name
// is the library's. The rename goes to a free name because on ext4 a rename
// over a file starts writing the renamed one out.
bool rename_body_to_library(RunContext* run, const char* body_temp, char* library_temp) {
  if (move_temp_to_free_name(run, body_temp, library_temp)) return true;
  console_printf(&run->console, "Error: Can't rename %s to %s\n", body_temp, library_temp);
  cleanup_remove_temp(run, body_temp);
  return false;
}

// Measures the own file open at `self` and finds the archive in it (the
// first magic at or after the scan start): its offset, with `source` made
// ready to read the file, or -1 once the reason has been printed.
int64_t find_own_archive(RunContext* run, int self, ByteSource* source) {
  int64_t size = -1;
  struct stat info;
  if (fstat(self, &info) == 0) {
    // Never moved aside nor written: a member named like it fails to open.
    run->own_file = OwnFile{true, info.st_dev, info.st_ino};
    // Sizes and offsets of the format are signed 32-bit.
    if (info.st_size > kLargestSfxSize) {
      report_error(&run->console, "This SFX is too large for its format (2 GiB or more)");
      return -1;
    }
    if (S_ISREG(info.st_mode)) size = info.st_size;
  }
  if (size < 0) size = lseek(self, 0, SEEK_END);
  // A size that cannot be told leaves nothing to search.
  *source = fd_byte_source(self, size < 0 ? 0 : size);
  int64_t offset = find_archive(source, ArchiveSearch::kSelfExtracting);
  if (offset < 0) report_error(&run->console, "This is NOT a SFX archive");
  return offset;
}

}  // namespace

void print_banner(RunContext* run) {
  console_printf(&run->console, "%s %s:%ld SFX %s\n", archive_magic(), kBannerVersion,
                 static_cast<long>(kBannerBuild), kBannerCredit);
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

  // Opened once for the scan, the header and the body. Read only: a running
  // executable cannot be opened for writing here, and nothing is ever written
  // to it.
  int self = open(executable, O_RDONLY);
  console_flush(console);
  if (self < 0) {
    report_open_failure(console, executable, 1);
    return 1;
  }
  ByteSource source;
  uint8_t header[kArchiveHeaderSize];
  int64_t offset = find_own_archive(run, self, &source);
  int16_t r = 1;
  if (offset >= 0 && check_archive_header(run, &source, header, offset) != 0) {
    report_error(console, "This SFX does not have a valid file!!");
  } else if (offset >= 0) {
    r = extract_archive_body(run, &source, self, header, body_temp, offset);
  }
  close(self);
  if (r != 0) return 1;

  ArchiveFields fields = read_archive_fields(header);
  if (archive_is_solid(fields)) {
    r = 1;
    if (create_temp_file(run, library_temp)) {
      clear_write_failure(run);
      DecodeResult decoded =
          decode_file(&run->file_env, fields.solid_method, body_temp, library_temp);
      print_decode_message(console, &decoded);
      r = decoded.status;
      // Known once the decoder has closed its output: after its words.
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

int16_t check_archive_header(RunContext* run, const ByteSource* self, uint8_t* header,
                             int64_t offset) {
  const Console* console = &run->console;
  HeaderCheck check = read_archive_header(self, offset, header);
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

int16_t extract_archive_body(RunContext* run, const ByteSource* source, int self,
                             const uint8_t* header, char* body_temp, int64_t offset) {
  const Console* console = &run->console;
  bool by_name = false;
  int body = body_temp[0] == '\0' ? -1 : open_new_temp(run, body_temp, &by_name);
  if (body < 0) {
    report_open_failure(console, body_temp, 0);
    cleanup_remove_temp(run, body_temp);
    return 1;
  }
  uint8_t* buffer = run->buffers.copy;
  ArchiveFields fields = read_archive_fields(header);
  int64_t body_begin =
      print_comment(console, source, offset + kArchiveHeaderSize, fields.comment_length, buffer);
  // The rest straight from the descriptor, in large blocks, summed on the way.
  ChecksumState sum;
  checksum_start(&sum);
  int error = 0;
  if (lseek(self, static_cast<off_t>(body_begin), SEEK_SET) >= 0) {
    for (;;) {
      ssize_t got = read(self, buffer, kCopyBufferSize);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      checksum_add(&sum, buffer, static_cast<size_t>(got));
      if (!write_all(body, buffer, static_cast<size_t>(got))) {
        error = failure_errno();
        break;
      }
    }
  }
  if (close(body) != 0 && error == 0) error = failure_errno();
  if (error != 0) {
    report_write_error(console, body_temp, error);
    cleanup_remove_temp(run, body_temp);
    return 1;
  }
  // The sum taken on the way stands for the file read back when it can be read by name.
  if (fields.check_body != 0 &&
      (by_name ? sum.sum : checksum_or_report(console, body_temp)) != fields.body_checksum) {
    report_error(console, "CRC check failed the extracted archive");
    cleanup_remove_temp(run, body_temp);
    return 1;
  }
  return 0;
}
