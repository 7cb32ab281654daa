// The program's console output through stdio, with a note of whether the
// screen shows an unfinished line: a run that an ending signal (or, on
// Windows, a console event) ends finishes that line first, so that the
// shell's prompt starts on a line of its own.
#pragma once

#include <stddef.h>

// The write and flush of the program's Console (stream 1 or 2).
void console_line_write(void* owner, int stream, const char* text, size_t length);
void console_line_flush(void* owner);
// Whether standard output, at a terminal, now shows an unfinished line. Safe
// in a signal handler.
bool console_line_open();
