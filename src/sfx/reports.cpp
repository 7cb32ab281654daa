#include "sfx/reports.h"

#include <string.h>

#include "archive/checksum.h"

namespace {

// The longest line of a row on standard error (which names no path).
constexpr size_t kErrorLineRoom = 128;

}  // namespace

void print_decode_message(const Console* console, const DecodeResult* result) {
  const DecodeMessageText* text = decode_message_text(result->message);
  if (text == nullptr) return;
  if (text->stream == 2) {
    char line[kErrorLineRoom];
    format_decode_message(result, line, sizeof line);
    console_error(console, line);
    return;
  }
  // In parts, so that a path of any length is printed whole; standard output
  // is buffered, so the parts leave as one text.
  console_printf(console, "%s", text->lead);
  console_printf(console, text->words, decode_result_path(result));
  console_write(console, "\n", 1);
}

uint32_t checksum_or_report(const Console* console, const char* path) {
  uint32_t sum = 0;
  if (file_checksum(path, &sum)) return sum;
  console_printf(console,
                 "Fatal Error: File cannot be opened while calculating the CRC\n"
                 "The current archive will be corrupt, and so, please set the option\n"
                 "to ignore the CRC when extracting files from this archive\n");
  return 0;
}
