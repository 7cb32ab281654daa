// What the run needs of the operating system beyond stdio.
#pragma once

#include <signal.h>
#include <stddef.h>

#include "common/console.h"
#include "sfx/run_context.h"

// The banner's credit, which names the system the program is built for.
extern const char kBannerCredit[];

// Opens the null device on each of descriptors 0 to 2 that is closed, so that
// no file of the run ever becomes standard input or output. False when that
// cannot be done.
bool open_standard_descriptors();

// Path of the running executable: /proc/self/exe resolved, else the first
// argument (a name without a slash looked up in PATH first), else the empty
// text. Writes at most `size` bytes, NUL included.
void own_executable_path(const char* first_argument, char* out, size_t size);

// The program's console: standard output and standard error through stdio,
// keys from read_key_press, and a note of whether the terminal has been left
// in the middle of a line (for a run that a signal ends).
Console program_console();

// One key press. At a terminal: read without echo and without Enter (pending
// input discarded first; one read of up to 32 bytes is one key, the rest of it
// dropped). Otherwise one byte of standard input. Returns the first byte, or -1
// at the end of input.
int read_key_press();

// Restores the terminal if a key read has it changed.
void restore_terminal();

// SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE end the run: terminal restored,
// an open line at the terminal ended, the files of `run` removed and an entry
// moved aside put back, exit status 1. A signal inherited as ignored stays
// ignored. SIGTSTP restores the terminal before the stop and SIGCONT sets the
// key mode again. SIGXFSZ is ignored, so a file-size limit is a failed write.
// The handlers reach the run through the one pointer kept for them.
void install_signal_handlers(RunContext* run);

// True when an entry of that name exists (file, directory, link of any kind).
bool path_entry_exists(const char* path);
