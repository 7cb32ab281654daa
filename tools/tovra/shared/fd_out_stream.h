// Output straight to a file descriptor through a buffer of its own: no stdio
// (no buffer of its own to fill, no descriptor checks per file), one write(2)
// per block. Every write is checked; after a failure nothing more is written.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "common/stream.h"

struct FdOutStream {
  OutStream out;
  int fd;
  int write_error;  // errno of the first failed write, 0 while all went well
  uint8_t buffer[1 << 16];
};
void fd_out_init(FdOutStream* stream, int fd);
// Writes what is buffered; false when any write failed (write_error says why).
bool fd_out_finish(FdOutStream* stream);
