/*
 * Serves the decoders' file calls from the run's own descriptors and buffers: run_context_init
 * fills a FileEnv with these functions and passes the run as their owner. A source is read from
 * memory, from the member temp kept open or from a newly opened descriptor, while a destination is
 * summed as it is written. The run has room for one source and one destination, so each must be
 * closed before the next is opened.
 */
#include "sfx/file_env.h"

#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <string.h>
#include <unistd.h>

#include "sfx/cleanup.h"
#include "sfx/run.h"
#include "sfx/temp_names.h"

namespace {

RunContext* run_of(void* owner) { return static_cast<RunContext*>(owner); }

InStream* env_open_source(void* owner, const char* path, bool update, int64_t* size) {
  RunContext* run = run_of(owner);
  RunSource* source = &run->source;
  const MemberTemp* temp = &run->member_temp;
  if (temp->ready && strcmp(path, temp->name) == 0) {
    // The member just copied, as every open of it by name would read it.
    if (size != nullptr) *size = temp->size;
    // A member that fits the copy buffer was never flushed out of it midway by copy_blocks, so its
    // bytes still stand there from the start.
    if (static_cast<size_t>(temp->size) <= kCopyBufferSize) {
      memory_in_init(&source->memory, run->buffers.copy, static_cast<size_t>(temp->size));
      return &source->memory.in;
    }
    // Copying left the offset at the end. The copy buffer can be reused here because its bytes are
    // already in the file; if the seek fails, the temp is opened by name below.
    if (lseek(temp->fd, 0, SEEK_SET) == 0) {
      descriptor_in_init(&source->file, temp->fd, run->buffers.copy, kCopyBufferSize);
      source->file_open = false;  // the member temp stays open
      return &source->file.in;
    }
  }
  int fd = open(path, (update ? O_RDWR : O_RDONLY));
  if (fd < 0) return nullptr;
  if (size != nullptr) {
    // A source that cannot seek reports size -1 and is not rewound.
    off_t end = lseek(fd, 0, SEEK_END);
    *size = end;
    if (end >= 0) lseek(fd, 0, SEEK_SET);
  }
  descriptor_in_init(&source->file, fd, run->buffers.source, kSourceBufferSize);
  source->file_open = true;
  return &source->file.in;
}

void env_close_source(void* owner, InStream* in) {
  RunSource* source = &run_of(owner)->source;
  // False for a memory source and for the member temp, whose descriptor must outlive this close.
  if (in == &source->file.in && source->file_open) {
    close(source->file.fd);
    source->file_open = false;
  }
}

void sum_block(void* observer, const uint8_t* data, size_t size) {
  checksum_add(static_cast<ChecksumState*>(observer), data, size);
}

OutStream* env_open_destination(void* owner, const char* path) {
  RunContext* run = run_of(owner);
  RunDestination* d = &run->destination;
  // Cleared before the open, so that a failure cannot leave an earlier file's sum standing for
  // this one.
  d->whole = false;
  int fd = open_destination(run, path);
  if (fd < 0) return nullptr;
  d->fd = fd;
  checksum_start(&d->sum);
  descriptor_out_init(&d->stream, fd, run->buffers.destination, kDestinationBufferSize);
  d->stream.observe = sum_block;
  d->stream.observer = &d->sum;
  return &d->stream.out;
}

bool env_close_destination(void* owner, const char* path, OutStream*) {
  RunContext* run = run_of(owner);
  RunDestination* d = &run->destination;
  bool written = descriptor_out_finish(&d->stream);
  int error = d->stream.error;
  // A failed close counts as a failed write, but an earlier write error is kept as the one noted.
  if (close(d->fd) != 0 && written) {
    written = false;
    error = errno;
  }
  d->fd = -1;
  if (!written) {
    note_write_failure(run, path, error);
    return false;
  }
  size_t n = strlen(path);
  // A path too long to store with its NUL leaves whole false, and output_checksum then reads the
  // file back.
  d->whole = n < sizeof d->path;
  if (d->whole) memcpy(d->path, path, n + 1);
  return true;
}

void* env_scratch(void* owner, int slot, size_t size) {
  RunBuffers* b = &run_of(owner)->buffers;
  if (slot == kScratchSixpackModel && size <= sizeof b->sixpack_model) return b->sixpack_model;
  if (slot == kScratchSixpackRing && size <= sizeof b->sixpack_ring) return b->sixpack_ring;
  return nullptr;
}

bool env_take_temp_name(void* owner, char name[kTempNameSize]) {
  return take_temp_name(run_of(owner), name);
}
bool env_create_temp_file(void* owner, char name[kTempNameSize]) {
  return create_temp_file(run_of(owner), name);
}
void env_remove_temp(void* owner, const char* name) { cleanup_remove_temp(run_of(owner), name); }

}  // namespace

void run_context_init(RunContext* run, const Console& console) {
  // The buffers are left as they are: whatever they hold is written before it is read.
  memset(run, 0, offsetof(RunContext, buffers));
  run->console = console;
  reset_options(run);
  // Zero is a valid descriptor, so the memset alone would not mean "none open".
  run->destination.fd = -1;
  run->member_temp.fd = -1;
  run->cleanup.created_output = -1;
  run->file_env = FileEnv{&run->console,         env_open_source,
                          env_close_source,      env_open_destination,
                          env_close_destination, env_scratch,
                          env_take_temp_name,    env_create_temp_file,
                          env_remove_temp,       run};
}
