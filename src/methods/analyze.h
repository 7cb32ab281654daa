// Method -2, the ANALYZE wrapper: a four-byte word naming the method of the rest.
#pragma once

#include <stdint.h>

#include "methods/decode.h"

// Unwraps every ANALYZE level of `source` (one temporary name per level), copies
// the innermost stream into one temporary file and decodes that into
// `destination` through decode_file. The temporary file is removed whatever the
// result. A source too short for its method word fails with 1, silently, and
// leaves the destination untouched.
int16_t decode_analyze(const FileEnv* env, const char* source, const char* destination);

// The same in memory: the method words are read from `in` and the innermost
// stream decoded straight from it; no temporary name is taken.
int16_t analyze_decode_stream(const Console* console, InStream* in, int64_t source_size,
                              OutStream* out);
