// Method -2, the ANALYZE wrapper: a four-byte word naming the method of the rest.
#pragma once

#include <stdint.h>

#include "methods/file_entry.h"

// The wrapper decodes its inner stream through the dispatcher, which it is
// handed (registry.cpp has the entries that hand it over), so that the
// dispatcher and the wrapper do not depend on each other.
using FileDispatch = int16_t (*)(const FileEnv* env, int16_t method, const char* source,
                                 const char* destination);
using StreamDispatch = int16_t (*)(const Console* console, int16_t method, InStream* in,
                                   int64_t source_size, OutStream* out);

// Unwraps every ANALYZE level of `source` (one temporary name per level), copies
// the innermost stream into one temporary file and decodes that into
// `destination` through `dispatch`. The temporary file is removed whatever the
// result. A source too short for its method word fails with 1, silently, and
// leaves the destination untouched.
int16_t unwrap_analyze_file(const FileEnv* env, const char* source, const char* destination,
                            FileDispatch dispatch);

// The same in memory: the method words are read from `in` and the innermost
// stream decoded straight from it; no temporary name is taken.
int16_t unwrap_analyze_stream(const Console* console, InStream* in, int64_t source_size,
                              OutStream* out, StreamDispatch dispatch);
