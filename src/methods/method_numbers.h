// The method numbers of the format, for the units below the method table
// (the ANALYZE wrapper names the method it wraps by number).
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
