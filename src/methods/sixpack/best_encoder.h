// A second method-0 encoder that searches hard for the shortest stream:
// every copy the window allows at every position, and a parse of each block
// chosen by what its symbols will cost in the adaptive tree, priced again from
// the tree each trial leaves and kept where it codes shortest. Any method-0
// decoder reads its streams; they are not those of compress_sixpack_stream.
//
// Memory: one allocation of kSixpackBestMemory bytes (9.0 MiB) per run,
// whatever the input's size: the window, one block of 32 KiB and the copies of
// its positions (most of that room stays untouched but on highly repetitive
// input).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "common/stream.h"
#include "methods/encoder_input.h"

// Upper bound of what one run allocates, in bytes.
extern const size_t kSixpackBestMemory;

// All of `input` into `out` (an encoder of the method table's shape). False
// when memory runs out (nothing written then).
bool sixpack_best_encode_stream(EncoderInput* input, OutStream* out);

// In memory (tests, benchmarks). False when memory runs out.
bool compress_sixpack_best_buffer(const std::vector<uint8_t>& input, std::vector<uint8_t>* output);
