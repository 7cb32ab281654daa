// The 32-bit position-weighted sum that every integrity value of an archive uses.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// One byte: the counter (0..23) advances first, then selects the shift.
uint32_t checksum_step(uint32_t sum, uint8_t byte, uint16_t* counter);
// A run of bytes, continuing from `sum` and `counter`.
uint32_t checksum_bytes(uint32_t sum, const uint8_t* data, size_t size, uint16_t* counter);
// All bytes from the current position to the end of the file.
uint32_t stream_checksum(FILE* file);
// The whole file; when it cannot be opened, prints the three-line text and gives 0.
uint32_t file_checksum(const char* path);
