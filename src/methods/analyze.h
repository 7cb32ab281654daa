// Method -2, the ANALYZE wrapper: a four-byte word naming the method of the rest.
#pragma once

#include <stdint.h>

#include "methods/file_entry.h"

// The wrapper decodes its inner stream through the dispatcher, which it is
// handed (method_table.cpp has the entries that hand it over), so that the
// dispatcher and the wrapper do not depend on each other.
using FileDispatch = DecodeResult (*)(const FileEnv* env, int16_t method, const char* source,
                                      const char* destination);
using StreamDispatch = DecodeResult (*)(const Console* console, int16_t method, InStream* in,
                                        int64_t source_size, OutStream* out);

// Unwraps every ANALYZE level of `source` (one temporary name per level), copies
// the innermost stream into one temporary file and decodes that into
// `destination` through `dispatch`. The temporary file is removed whatever the
// result; when the inner result names it, its name is kept in the result. A
// source that does not open fails with kWrapperSourceUnreadable; one too short
// for its method word, or a temporary file that cannot be made, fails without
// words and leaves the destination untouched.
DecodeResult unwrap_analyze_file(const FileEnv* env, const char* source, const char* destination,
                                 FileDispatch dispatch);

// The same in memory: the method words are read from `in` and the innermost
// stream decoded straight from it; no temporary name is taken.
DecodeResult unwrap_analyze_stream(const Console* console, InStream* in, int64_t source_size,
                                   OutStream* out, StreamDispatch dispatch);
