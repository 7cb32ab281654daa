// The methods of the format, one row each: number, tag, the CLI's name, the
// stream core, the file entry, the encoder (nullptr where there is none).
// The decode side (registry.cpp, which the program links) takes the first
// five columns, the encode side (encoders.cpp) the number and the encoder,
// so that the program never links an encoder.
#pragma once

#include <stdint.h>

constexpr int16_t kMethodAnalyze = -2;
constexpr int16_t kMethodStored = -1;  // in member records: data stored as they are
constexpr int16_t kMethodSixpack = 0;
constexpr int16_t kMethodZeroEscapeRle = 1;
constexpr int16_t kMethodEscapeByteRle = 2;
constexpr int16_t kMethodWindow = 3;
constexpr int16_t kMethodHistory = 4;
constexpr int16_t kMethodLiteralHistory = 5;
constexpr int16_t kMethodCodedWindow = 6;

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
