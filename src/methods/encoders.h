// Encoders of the methods that the archive writer can produce (CLI and tests).
// Each is a stream core: it reads its input front to back and writes one
// method's stream, so that neither side need be held in memory.
#pragma once

#include <stdint.h>

#include <vector>

#include "common/stream.h"
#include "methods/encoder_input.h"

// The encoder of `method`, nullptr when this system has none.
StreamEncoder find_encoder(int16_t method);

// Encodes `input` with `method` into `output`. False when this system has no
// encoder for the method, or memory runs out.
bool encode_buffer(int16_t method, const std::vector<uint8_t>& input, std::vector<uint8_t>* output);
