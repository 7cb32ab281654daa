// Encoders of the two run-length codes (methods 1 and 2; the token forms are
// described in rle_decoder.h). Each writes the shortest stream of its code:
// within a stretch of equal bytes, runs of the longest length, and the rest as
// literals where that is no longer than a run.
#pragma once

#include <stdint.h>

#include <vector>

// Method 1. An empty input gives an empty stream. Always true (the shape of
// the method table's encoders).
bool encode_zero_escape_rle(const std::vector<uint8_t>& input, std::vector<uint8_t>* output);

// The escape byte that makes the method-2 stream of `input` shortest (the
// lowest such value when several do).
uint8_t choose_rle_escape(const std::vector<uint8_t>& input);
// Method 2 with the escape of choose_rle_escape. An empty input gives an empty
// stream (no escape byte at all).
bool encode_escape_byte_rle(const std::vector<uint8_t>& input, std::vector<uint8_t>* output);
