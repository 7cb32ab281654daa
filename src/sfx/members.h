// Member extraction: the walk over the library stream.
#pragma once

#include <stdint.h>

#include "archive/format.h"
#include "archive/reader.h"
#include "sfx/run_context.h"

// Extracts every member whose name matches `pattern` into the directory of
// `destination` ("" = the current directory). 1 when no member matched, when
// a member failed (it then leaves no output), or when a content checksum
// mismatch ended the walk early; else 0. `library` names a temporary file of
// the run; when a member's output name equals it, the file is moved aside to
// a new temporary name, which is written back into `library` (room for
// kTempNameSize bytes).
int16_t extract_members(RunContext* run, char* library, const char* pattern,
                        const char* destination);

// 1 when an entry other than a directory exists at `path`, else 0.
int16_t file_exists(const char* path);
