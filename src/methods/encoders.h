// Encoders of the methods that the archive writer can produce (CLI and tests).
#pragma once

#include <stdint.h>

#include <vector>

// An encoder of the method table: `input` into `output`; false when memory runs out.
using BufferEncoder = bool (*)(const std::vector<uint8_t>& input, std::vector<uint8_t>* output);

// The encoder of `method`, nullptr when this system has none.
BufferEncoder find_encoder(int16_t method);

// Encodes `input` with `method` into `output`. False when this system has no
// encoder for the method, or memory runs out.
bool encode_buffer(int16_t method, const std::vector<uint8_t>& input, std::vector<uint8_t>* output);
