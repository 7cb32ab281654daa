// Encoders of the two run-length codes (methods 1 and 2; the token forms are
// described in rle_decoder.h). Each writes the shortest stream of its code:
// within a stretch of equal bytes, runs of the longest length, and the rest as
// literals where that is no longer than a run. The stream cores read their
// input once (method 1) or twice (method 2: the first pass chooses the escape).
#pragma once

#include <stdint.h>

#include <vector>

#include "common/stream.h"
#include "methods/encoder_input.h"

// Method 1. An empty input gives an empty stream. Always true.
bool zero_escape_rle_encode(EncoderInput* input, OutStream* out);
// Method 2 with the escape of choose_rle_escape, read from a first pass over
// the input. An empty input gives an empty stream (no escape byte at all).
// False only when the input cannot be read again.
bool escape_byte_rle_encode(EncoderInput* input, OutStream* out);

// The escape byte that makes the method-2 stream of the input shortest (the
// lowest such value when several do); reads `in` to its end.
uint8_t choose_rle_escape_stream(InStream* in, bool* empty);

// The same in memory (tests, benchmarks, fuzzers). The encoders replace what
// `output` held; false (`output` unchanged) only when memory runs out.
bool encode_zero_escape_rle(const std::vector<uint8_t>& input, std::vector<uint8_t>* output);
uint8_t choose_rle_escape(const std::vector<uint8_t>& input);
bool encode_escape_byte_rle(const std::vector<uint8_t>& input, std::vector<uint8_t>* output);
