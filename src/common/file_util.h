// Small file helpers that every layer may use.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// Writes all `count` bytes to the descriptor, a short write continued; false
// (errno set) when a write fails.
bool write_all(int fd, const uint8_t* data, size_t count);
// Writes all of `data` at `offset` of `fd` (pwrite); false with errno in `error`.
bool write_all_at(int fd, int64_t offset, const uint8_t* data, size_t count, int* error);
