/*
 * Formats the program's messages and sends them through the function pointers of a Console, so
 * nothing here knows where the text lands. The report functions go through console_printf and
 * console_write to standard output; console_error is the one that writes to standard error. Text
 * stays unflushed unless the function flushes it itself.
 */
#include "common/console.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "common/text_format.h"

namespace {

void silent_write(void*, int, const char*, size_t) {}
void silent_flush(void*) {}
void silent_progress(void*, int32_t, int32_t) {}

}  // namespace

Console silent_console() {
  // Because a progress hook is set, show_progress returns before it formats any text.
  return Console{silent_write, silent_flush, nullptr, silent_progress, nullptr, nullptr};
}

void console_write(const Console* console, const char* text, size_t length) {
  console->write(console->context, 1, text, length);
}

void console_printf(const Console* console, const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  size_t needed = format_text_v(small, sizeof small, format, args);
  va_end(args);
  // needed is the full length without the NUL, so 511 characters still fit and 512 take the second
  // pass.
  if (needed < sizeof small) {
    console_write(console, small, needed);
    return;
  }
  // Long paths: format again into a buffer of the right size.
  char* large = static_cast<char*>(malloc(needed + 1));
  if (large == nullptr) {
    // Without memory for the whole message, its first 511 characters are printed.
    console_write(console, small, sizeof small - 1);
    return;
  }
  // The first pass used up args, so the list is started anew.
  va_start(args, format);
  format_text_v(large, needed + 1, format, args);
  va_end(args);
  console_write(console, large, needed);
  free(large);
}

void console_flush(const Console* console) { console->flush(console->context); }

void console_error(const Console* console, const char* text) {
  console_flush(console);
  console->write(console->context, 2, text, strlen(text));
}

void print_message(const Console* console, const char* text) {
  console_write(console, text, strlen(text));
  console_flush(console);
}

void report_error(const Console* console, const char* text) {
  console_printf(console, "Error: %s\n", text);
}

void report_out_of_memory(const Console* console) { report_error(console, "Out of memory"); }

void report_open_failure(const Console* console, const char* path, int16_t for_read) {
  console_printf(console, "Error: Can't open %s for %s\n", path, for_read != 0 ? "read" : "write");
}

void report_write_error(const Console* console, const char* path, int error) {
  console_printf(console, "Error: Can't write %s: %s\n", path, strerror(error));
}

void show_progress(const Console* console, int32_t done, int32_t total) {
  if (console->progress != nullptr) {
    console->progress(console->context, done, total);
    return;
  }
  // The carriage return lets each mark overwrite the last. Values are rounded down: done 5000 and
  // total 10240 show as 4 and 10.
  console_printf(console, "\r[%-4ld/%-4ld]", static_cast<long>(done / 1024),
                 static_cast<long>(total / 1024));
  console_flush(console);
}
