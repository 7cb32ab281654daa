// The shapes of the decoders' entries, and what their file entries need of
// the program that calls them. The decoders never print and never end the
// process: they return a DecodeResult (decode_result.h).
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "common/console.h"
#include "common/stream.h"
#include "methods/decode_result.h"

// A decoder core: one method's stream from `in` into `out`, its progress
// through `console`. `source_size` is the figure that the run-length decoders
// report as the total of their progress.
using StreamDecoder = DecodeResult (*)(const Console* console, InStream* in, int64_t source_size,
                                       OutStream* out);

// What the file entries need of the program that runs them: its console, how
// a source and a destination are opened, buffers kept from call to call, and
// temporary files for the ANALYZE wrapper.
struct FileEnv {
  const Console* console;
  // Opens `path` to be read, as fopen does with "rb", or with "r+b" when
  // `update` (a file that cannot be written is refused then). nullptr when it
  // cannot be opened. When `size` is not nullptr it receives the file's size
  // (-1 when that cannot be told).
  InStream* (*open_source)(void* owner, const char* path, bool update, int64_t* size);
  void (*close_source)(void* owner, InStream* in);
  // Creates or empties `path` for writing, as fopen "wb" does; nullptr when it
  // cannot (errno set). One destination is open at a time.
  OutStream* (*open_destination)(void* owner, const char* path);
  // Hands on what `out` still holds and closes the file. A failed write or
  // close is the owner's to report; false then.
  bool (*close_destination)(void* owner, const char* path, OutStream* out);
  // A buffer of at least `size` bytes that the owner keeps for the decoder's
  // use from call to call, one per `slot` (kScratch...), or nullptr: the
  // decoder then allocates its own. It holds zeros the first time, then what
  // the last call left in it.
  void* (*scratch)(void* owner, int slot, size_t size);
  // The next temporary name that may be used, into `name`; false when none.
  bool (*take_temp_name)(void* owner, char name[kTempNameSize]);
  // Creates the temporary file exclusively under `name` (taking the next name
  // when that one is in use, `name` then updated) and registers it for removal.
  bool (*create_temp_file)(void* owner, char name[kTempNameSize]);
  // Removes a temporary file that the run holds.
  void (*remove_temp)(void* owner, const char* name);
  void* owner;
};

// The scratch slots.
constexpr int kScratchSixpackModel = 0;
constexpr int kScratchSixpackRing = 1;

// A decoder's file entry: reads the whole source file, creates the destination.
using FileDecoder = DecodeResult (*)(const FileEnv* env, const char* source,
                                     const char* destination);

// The source and destination of a file entry, through the env.
InStream* open_source(const FileEnv* env, const char* path, bool update, int64_t* size);
void close_source(const FileEnv* env, InStream* in);
OutStream* open_destination(const FileEnv* env, const char* path);
bool close_destination(const FileEnv* env, const char* path, OutStream* out);

// How a file entry opens its source.
struct EntrySource {
  bool update;  // as "r+b": a source that cannot be written is refused
  bool sized;   // the core is given the source's size (else -1)
};
// A file entry's decoding step between its open source and destination;
// `context` is what the entry handed on.
using EntryCore = DecodeResult (*)(const void* context, const Console* console, InStream* in,
                                   int64_t source_size, OutStream* out);
// Opens the source, then creates or empties the destination, runs `core`
// between them and closes both. A source that does not open fails with
// kSourceUnreadable and its path, the destination untouched; a destination
// that does not open with kDestinationUnwritable and its path. Otherwise the
// result of `core`; the destination keeps whatever it wrote.
DecodeResult run_file_entry(const FileEnv* env, const char* source, const char* destination,
                            EntrySource opening, EntryCore core, const void* context);
