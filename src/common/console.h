// The console: every line the program prints goes through a Console, and the
// decoders' progress marks too, so that each front end decides where they land
// (the program's standard output, a test's capture, nowhere in the CLI).
#pragma once

#include <stddef.h>
#include <stdint.h>

struct Console {
  // stream: 1 = standard output, 2 = standard error.
  void (*write)(void* context, int stream, const char* text, size_t length);
  void (*flush)(void* context);
  // One key press: its first byte, or -1 when there is none (end of input),
  // which answers like Enter. nullptr: no keys at all.
  int (*read_key)(void* context);
  // A decoder's progress mark. nullptr: the mark is printed as text (below).
  void (*progress)(void* context, int32_t done, int32_t total);
  void* context;
  // Called before a question is printed, so that the terminal is already in
  // its one-key mode when the user sees the question. nullptr: nothing to do.
  void (*prepare_key)(void* context);
};

// Drops everything.
Console silent_console();

// Raw output to standard output, not flushed.
void console_write(const Console* console, const char* text, size_t length);
// Formatted output (the conversions of text_format.h) to standard output, not flushed.
void console_printf(const Console* console, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void console_flush(const Console* console);
// A line for standard error; standard output is flushed first so that the
// console shows lines in the order they were produced.
void console_error(const Console* console, const char* text);

// The text unchanged, then a flush.
void print_message(const Console* console, const char* text);
// "Error: <text>\n", not flushed.
void report_error(const Console* console, const char* text);
void report_out_of_memory(const Console* console);
// "Error: Can't open <path> for read|write\n"; for_read nonzero means read.
void report_open_failure(const Console* console, const char* path, int16_t for_read);
// "Error: Can't write <path>: <reason>\n", the reason from strerror(error).
void report_write_error(const Console* console, const char* path, int error);
// "\r[done/1024/total/1024]" with fields of 4, then a flush (or the progress hook).
void show_progress(const Console* console, int32_t done, int32_t total);
