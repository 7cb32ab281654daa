// Member extraction: the walk over the library stream.
#pragma once

#include <stdint.h>
#include <stdio.h>

// Run setting: nonzero removes a file whose checksum differs.
extern int32_t delete_on_mismatch;

// Extracts every member whose name matches `pattern` into the directory of
// `destination` ("" = the current directory). 1 when no member matched, when
// a member failed (it then leaves no output), or when a content checksum
// mismatch ended the walk early; else 0. `library` names a temporary file of
// the run; when a member's output name equals it, the file is moved aside to
// a new temporary name, which is written back into `library` (room for
// kTempNameSize bytes).
int16_t extract_members(char* library, const char* pattern, const char* destination);

// Copies `size` bytes of the library into a new file at `path` and tests its
// stored checksum. Returns the number of failures, 0 for success; the library
// stands behind the member's bytes whatever happens.
int16_t copy_member_data(FILE* library, const char* path, int32_t size, const uint8_t* record);

// 1 when an entry other than a directory exists at `path`, else 0.
int16_t file_exists(const char* path);
