// The methods of the format, one row each: number, tag, the CLI's name, the
// stream core, the file entry, the encoder (nullptr where there is none);
// and the entries that decode them: a file into a file for the program, a
// stream into a sink for everyone else. The decode side (method_table.cpp,
// which the program links) takes the first five columns, the encode side
// (encoders.cpp) the number and the encoder, so that the program never links
// an encoder.
#pragma once

#include <stdint.h>

#include "methods/file_entry.h"
#include "methods/method_numbers.h"

// ROW(number, tag, cli_name, stream_core, file_entry, encoder)
#define TOVRA_METHOD_TABLE(ROW)                                                                  \
  ROW(kMethodSixpack, "-SIXPACK-", "sixpack", sixpack_decode_stream, decode_sixpack,             \
      sixpack_encode_stream)                                                                     \
  ROW(kMethodZeroEscapeRle, "-MOXRLE -", "rle1", zero_escape_rle_decode, decode_zero_escape_rle, \
      zero_escape_rle_encode)                                                                    \
  ROW(kMethodEscapeByteRle, "-MOXRLE2-", "rle2", escape_byte_rle_decode, decode_escape_byte_rle, \
      escape_byte_rle_encode)                                                                    \
  ROW(kMethodWindow, "-ZPW003 -", "window", window_decode_stream, decode_window, nullptr)        \
  ROW(kMethodHistory, "-ZPW004A-", "history", history_decode_stream, decode_history, nullptr)    \
  ROW(kMethodLiteralHistory, "-ZPW004B-", "literal-history", literal_history_decode_stream,      \
      decode_literal_history, nullptr)                                                           \
  ROW(kMethodCodedWindow, "-ZPW005 -", "coded-window", coded_window_decode_stream,               \
      decode_coded_window, nullptr)                                                              \
  ROW(kMethodAnalyze, "-ANALYZE-", "analyze", analyze_decode_stream, decode_analyze, nullptr)    \
  ROW(kMethodStored, "-SOLID  -", "stored", nullptr, nullptr, nullptr)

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
// A method without a decoder (-1, numbers outside -2..6) fails at once,
// without words and touching no file.
DecodeResult decode_file(const FileEnv* env, int16_t method, const char* source,
                         const char* destination);

// Decodes one method's stream from `in` into `out`, the ANALYZE wrapper
// unwrapped in memory; a method without a decoder fails at once, without
// words. `source_size` is the length of `in` (progress totals).
DecodeResult decode_stream(const Console* console, int16_t method, InStream* in,
                           int64_t source_size, OutStream* out);

// Method -2's entries (the ANALYZE wrapper, analyze.h), in the shapes of the
// table: the wrapper with this dispatcher behind it.
DecodeResult decode_analyze(const FileEnv* env, const char* source, const char* destination);
DecodeResult analyze_decode_stream(const Console* console, InStream* in, int64_t source_size,
                                   OutStream* out);

// The nine-character tag; "-UNKNOWN-" outside the table.
const char* method_name(int16_t method);
