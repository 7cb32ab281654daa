// What the run needs of the operating system beyond stdio.
#pragma once

#include <stddef.h>

#include "driver/run_context.h"

// Path of the running executable: /proc/self/exe resolved, else the first
// argument, else the empty text. Writes at most `size` bytes, NUL included.
void own_executable_path(const char* first_argument, char* out, size_t size);

// One key press. At a terminal: read without echo and without Enter (pending
// input discarded first; one read of up to 32 bytes is one key, the rest of it
// dropped). Otherwise one byte of standard input. Returns the first byte, or -1
// at the end of input.
int read_key_press();

// Restores the terminal if a key read has it changed (safe in a signal handler).
void restore_terminal();

// Ctrl-C and the other ending signals (a closed output pipe among them):
// terminal restored, the files of `run` removed, exit status 1. The handlers
// reach the run through the one pointer kept for them.
void install_signal_handlers(RunContext* run);

// True when an entry of that name exists (file, directory, link of any kind).
bool path_entry_exists(const char* path);
