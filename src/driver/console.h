// The console dialogue: every line the system prints, the decoders' own lines
// included, goes through here, so that tests and fuzzers can capture or silence it.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Where console output goes and where key presses come from. The default sends
// text to standard output / standard error through stdio and reads keys from
// the terminal (or from standard input when it is not a terminal).
struct ConsoleHooks {
  // stream: 1 = standard output, 2 = standard error.
  void (*write)(void* context, int stream, const char* text, size_t length);
  void (*flush)(void* context);
  // One key press: its first byte, or -1 when there is none (end of input),
  // which answers like Enter.
  int (*read_key)(void* context);
  void* context;
};
// nullptr restores the default.
void console_set_hooks(const ConsoleHooks* hooks);

// Raw output to standard output, not flushed.
void console_write(const char* text, size_t length);
// Formatted output to standard output, not flushed.
void console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void console_flush();
// A line for standard error; standard output is flushed first so that the
// console shows lines in the order they were produced.
void console_error(const char* text);

// Run setting: when 0, ask_yes_no asks nothing and returns its default.
extern int32_t prompts_enabled;

// The text unchanged, then a flush.
void print_message(const char* text);
// "Error: <text>\n", not flushed.
void report_error(const char* text);
void report_out_of_memory();
// "Error: Can't open <path> for read|write\n"; for_read nonzero means read.
void report_open_failure(const char* path, int16_t for_read);
// The decoders' own line: "Error: file <path> cannot be opened for read|write\n".
void report_decoder_open_failure(const char* path, int16_t for_read);
// Prints "<question> ? [Y/n] : " (or [y/N]), flushes, reads one key and echoes
// "Yes\n" or "No\n" (unflushed). Returns 1 for Yes, 0 for No.
int16_t ask_yes_no(const char* question, int16_t default_yes);
// "\r[done/1024/total/1024]" with fields of 4, then a flush.
void show_progress(int32_t done, int32_t total);
