/*
 * Sends console text through a replaceable table of function pointers, with stdio as the default.
 * Formatted text is built in memory first and reaches the write hook in one piece. Standard output
 * is flushed only on request, which the prompt and the progress display make themselves because
 * their text ends without a newline.
 */
#include "driver/console.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "driver/format.h"
#include "driver/platform.h"

int32_t prompts_enabled = 1;

namespace {

void stdio_write(void*, int stream, const char* text, size_t length) {
  fwrite(text, 1, length, stream == 2 ? stderr : stdout);
}
void stdio_flush(void*) { fflush(stdout); }
int terminal_key(void*) { return read_key_press(); }

const ConsoleHooks kDefaultHooks = {stdio_write, stdio_flush, terminal_key, nullptr};
const ConsoleHooks* hooks = &kDefaultHooks;

}  // namespace

void console_set_hooks(const ConsoleHooks* new_hooks) {
  // Only the pointer is kept, so the caller's table must stay alive until another call replaces
  // it.
  hooks = new_hooks != nullptr ? new_hooks : &kDefaultHooks;
}

void console_write(const char* text, size_t length) {
  hooks->write(hooks->context, 1, text, length);
}

void console_printf(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  size_t needed = format_text_v(small, sizeof small, format, args);
  va_end(args);
  // The count leaves out the terminator: 511 characters still fit in small, 512 take the longer
  // path.
  if (needed < sizeof small) {
    console_write(small, needed);
    return;
  }
  // Long paths: format again into a buffer of the right size.
  char* large = static_cast<char*>(malloc(needed + 1));
  if (large == nullptr) {
    // Without memory the text is cut to the 511 characters that small already holds.
    console_write(small, sizeof small - 1);
    return;
  }
  // The first pass used up args, so the list has to be started again.
  va_start(args, format);
  format_text_v(large, needed + 1, format, args);
  va_end(args);
  console_write(large, needed);
  free(large);
}

void console_flush() { hooks->flush(hooks->context); }

void console_error(const char* text) {
  console_flush();
  hooks->write(hooks->context, 2, text, strlen(text));
}

void print_message(const char* text) {
  console_write(text, strlen(text));
  console_flush();
}

void report_error(const char* text) { console_printf("Error: %s\n", text); }

void report_out_of_memory() { report_error("Out of memory"); }

void report_open_failure(const char* path, int16_t for_read) {
  console_printf("Error: Can't open %s for %s\n", path, for_read != 0 ? "read" : "write");
}

void report_decoder_open_failure(const char* path, int16_t for_read) {
  console_printf("Error: file %s cannot be opened for %s\n", path,
                 for_read != 0 ? "read" : "write");
}

int16_t ask_yes_no(const char* question, int16_t default_yes) {
  if (prompts_enabled == 0) return default_yes;
  console_printf("%s ? [%c/%c] : ", question, default_yes != 0 ? 'Y' : 'y',
                 default_yes != 0 ? 'n' : 'N');
  console_flush();
  int key = hooks->read_key(hooks->context);
  // Any key other than y or n, -1 included, keeps the default: with default_yes 0, an 'x' prints
  // No.
  int16_t answer = default_yes != 0 ? 1 : 0;
  if (key == 'n' || key == 'N') answer = 0;
  if (key == 'y' || key == 'Y') answer = 1;
  console_printf("%s\n", answer != 0 ? "Yes" : "No");
  return answer;
}

// Counts are shown in whole units of 1024, rounded down: 5120 of 20480 gives "[5   /20  ]". The
// carriage return makes each call overwrite the previous one.
void show_progress(int32_t done, int32_t total) {
  console_printf("\r[%-4ld/%-4ld]", static_cast<long>(done / 1024),
                 static_cast<long>(total / 1024));
  console_flush();
}
