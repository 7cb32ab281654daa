// Small file helpers that every layer may use.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// Size of an open file in bytes; its position is kept. -1 when it cannot be told.
int64_t stream_size(FILE* file);
// Writes all `count` bytes to the descriptor, a short write continued; false
// (errno set) when a write fails.
bool write_all(int fd, const uint8_t* data, size_t count);
