// The standard descriptors, the temporary directory and whole-file reads that
// every command of the CLI shares.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// Descriptors 0 to 2 that are closed at the start are opened on the null
// device, so that no file of the run ever lands on them.
void guard_standard_descriptors();

// Whether descriptor 1 was closed when the run started: a command whose
// product is standard output then has nowhere to deliver it.
bool standard_output_was_closed();
// For such a command: false, after "tovra COMMAND: standard output is
// closed", when it was.
bool standard_output_open(const char* command);

// Where temporary files go: $TMPDIR, or /tmp when it is unset or empty.
std::string temporary_directory();

// The process's umask, read without changing it for good.
unsigned current_umask();

// `path` opened for reading, or a descriptor of its own on standard input
// for "-"; -1 with errno set.
int open_input_path(const std::string& path);

// The whole of a file (or of standard input for "-"), at most `limit` bytes:
// false with the reason in `error`, and `*too_long` set when it holds more
// (nothing past the byte after the limit is read, so a device that never ends
// ends the read too).
bool read_whole_file(const std::string& path, size_t limit, std::vector<uint8_t>* out,
                     bool* too_long, std::string* error);
