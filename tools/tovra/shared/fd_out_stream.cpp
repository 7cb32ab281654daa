/*
 * Hands output bytes to a descriptor one buffer at a time and keeps the first write error; after
 * it, drains only discard what they hold, so the failure shows in the finish call.
 */
#include "tovra/shared/fd_out_stream.h"

#include <errno.h>

#include "common/file_util.h"

namespace {

void write_out(FdOutStream* s, const uint8_t* data, size_t size) {
  if (s->write_error == 0 && !write_all(s->fd, data, size)) s->write_error = errno;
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
  // The context and the buffer pointers refer into the stream itself, so it must stay in place
  // from here on.
  stream->out.context = stream;
}

bool fd_out_finish(FdOutStream* stream) {
  fd_drain(&stream->out);
  return stream->write_error == 0;
}
