// Finding the archive inside a self-extracting file.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "archive/format.h"
#include "common/byte_source.h"

// The first offset at or after `from` at which the five letters stand whole
// inside `data`; -1 when there is none.
int64_t find_magic(const uint8_t* data, size_t size, size_t from);
// The first offset p, start <= p < limit, at which the five letters stand in
// `source` (the NUL after them is not compared); -1 when there is none. Reads
// in blocks; finds the same first offset as a byte-by-byte scan.
int64_t scan_for_archive(const ByteSource* source, int64_t start, int64_t limit);
