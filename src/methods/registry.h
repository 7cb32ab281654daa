// The methods of the format by number, and the entries that decode them: a
// file into a file for the program, a stream into a sink for everyone else.
#pragma once

#include <stdint.h>

#include "methods/decode.h"
#include "methods/method_table.h"

// A row of the method table, as the decode side sees it.
struct MethodInfo {
  int16_t number;
  const char* tag;       // nine characters
  const char* cli_name;  // how the CLI names it
  StreamDecoder core;    // nullptr: no decoder
  FileDecoder file_entry;
};

// The row of `method`; nullptr outside the table.
const MethodInfo* find_method(int16_t method);
// The row named `name` by the CLI; nullptr when there is none.
const MethodInfo* find_method_by_name(const char* name);
// Every row, in the table's order.
const MethodInfo* method_rows(int* count);

// Decodes `source` (one method's stream from its first byte) into `destination`.
// A method without a decoder (-1, numbers outside -2..6) fails with 1 at once,
// printing nothing and touching no file.
int16_t decode_file(const FileEnv* env, int16_t method, const char* source,
                    const char* destination);

// Decodes one method's stream from `in` into `out`, the ANALYZE wrapper
// unwrapped in memory; a method without a decoder fails with 1 at once,
// printing nothing. `source_size` is the length of `in` (progress totals).
int16_t decode_stream(const Console* console, int16_t method, InStream* in, int64_t source_size,
                      OutStream* out);

// Method -2's entries (the ANALYZE wrapper, analyze.h), in the shapes of the
// table: the wrapper with this dispatcher behind it.
int16_t decode_analyze(const FileEnv* env, const char* source, const char* destination);
int16_t analyze_decode_stream(const Console* console, InStream* in, int64_t source_size,
                              OutStream* out);

// The nine-character tag; "-UNKNOWN-" outside the registry.
const char* method_name(int16_t method);
