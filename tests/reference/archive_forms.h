// Byte-at-a-time forms of the archive layer's fast paths (the block scan for
// the magic, the column checksum), which the tests and the benchmarks hold
// them against. Nothing of the system calls them.
#pragma once

#include <stdint.h>
#include <stdio.h>

// Seeks to `offset` and reads one byte: 0..255, or 0 when there is none.
int16_t read_byte_at(FILE* file, int32_t offset);
// `offset` when the five letters of the magic stand there, else 0.
int32_t magic_at(FILE* file, int32_t offset);

// One byte of the checksum: the counter (0..23) advances first, then selects
// the shift, worked out from its rule rather than taken from a table.
uint32_t checksum_step(uint32_t sum, uint8_t byte, uint16_t* counter);
