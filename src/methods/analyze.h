// Method -2, the ANALYZE wrapper: a four-byte word naming the method of the rest.
#pragma once

#include <stdint.h>

// Unwraps every ANALYZE level of `source` (one temporary name per level), copies
// the innermost stream into one temporary file and decodes that into
// `destination` through decode_file. The temporary file is removed whatever the
// result. A source too short for its method word fails with 1, silently, and
// leaves the destination untouched.
int16_t decode_analyze(const char* source, const char* destination);
