// The methods of the format by number, and the one entry that decodes them.
#pragma once

#include <stdint.h>

// Every decoder entry: reads the whole source file, creates the destination.
// 0 success, 1 failure (the decoder has printed its message).
using DecoderEntry = int16_t (*)(const char* source, const char* destination);

constexpr int16_t kMethodAnalyze = -2;
constexpr int16_t kMethodStored = -1;
constexpr int16_t kMethodSixpack = 0;
constexpr int16_t kMethodZeroEscapeRle = 1;
constexpr int16_t kMethodEscapeByteRle = 2;
constexpr int16_t kMethodWindow = 3;
constexpr int16_t kMethodHistory = 4;
constexpr int16_t kMethodLiteralHistory = 5;
constexpr int16_t kMethodCodedWindow = 6;

// Decodes `source` (one method's stream from its first byte) into `destination`.
// A method without a decoder (-1, numbers outside -2..6) fails with 1 at once,
// printing nothing and touching no file.
int16_t decode_file(int16_t method, const char* source, const char* destination);

// The nine-character tag; "-UNKNOWN-" outside the registry.
const char* method_name(int16_t method);
