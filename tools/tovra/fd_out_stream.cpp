/*
 * Buffers bytes for a file descriptor: fd_out_init points the stream at its own buffer, each drain
 * writes what has gathered and empties it, and fd_out_finish drains the rest.
 */
#include "tovra/fd_out_stream.h"

#include <errno.h>
#include <unistd.h>

namespace {

void write_out(FdOutStream* s, const uint8_t* data, size_t size) {
  while (size > 0 && s->write_error == 0) {
    ssize_t n = write(s->fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so EIO stands for it. Once an error is held, later
      // drains discard their bytes.
      s->write_error = n < 0 ? errno : EIO;
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void fd_drain(OutStream* out) {
  FdOutStream* s = static_cast<FdOutStream*>(out->context);
  write_out(s, s->buffer, static_cast<size_t>(out->next - s->buffer));
  out->next = s->buffer;
  out->end = s->buffer + sizeof s->buffer;
}

}  // namespace

void fd_out_init(FdOutStream* stream, int fd) {
  stream->fd = fd;
  stream->write_error = 0;
  stream->out.next = stream->buffer;
  stream->out.end = stream->buffer + sizeof stream->buffer;
  stream->out.drain = fd_drain;
  stream->out.context = stream;
}

bool fd_out_finish(FdOutStream* stream) {
  fd_drain(&stream->out);
  return stream->write_error == 0;
}
