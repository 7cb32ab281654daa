// The program's lines for failures that the layers below return rather than
// print: a decoder's words (the methods' table), and a file whose checksum
// cannot be taken.
#pragma once

#include <stdint.h>

#include "common/console.h"
#include "methods/decode_result.h"

// The line of `result`, on its stream (standard error after a flush of
// standard output), not flushed; nothing for a result without words. Printed
// as soon as the decoder returns, it stands where the decoder's own line
// stood: after its last progress mark and before any line of the run's.
void print_decode_message(const Console* console, const DecodeResult* result);

// The checksum of the whole file at `path`; when it cannot be opened (or is
// not a regular file), prints the three-line text and gives 0.
uint32_t checksum_or_report(const Console* console, const char* path);
