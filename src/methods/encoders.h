// Encoders of the methods that the archive writer can produce (CLI and tests).
#pragma once

#include <stdint.h>

#include <vector>

// Encodes `input` with `method` into `output`. False when this system has no
// encoder for the method.
bool encode_buffer(int16_t method, const std::vector<uint8_t>& input, std::vector<uint8_t>* output);
