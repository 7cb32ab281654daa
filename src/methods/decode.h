// What every decoder reports, and what the decoders' file entries need of the
// program that calls them. The decoders never end the process: the two
// conditions that end a run of the program come back as kDecodeRunEnds, and
// only the program turns that into its exit.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include "common/console.h"
#include "common/stream.h"

constexpr int16_t kDecodeDone = 0;
// The decoder has printed its message (or, for a method without one, nothing).
constexpr int16_t kDecodeFailed = 1;
// A method-0 stream that ends before its end symbol (" UNEXPECTED END OF FILE"
// printed on standard error), or a window decoder out of memory ("Error: Out
// of memory" printed).
constexpr int16_t kDecodeRunEnds = 2;

// A decoder core: one method's stream from `in` into `out`, its messages and
// progress through `console`. `source_size` is the figure that the run-length
// decoders report as the total of their progress.
using StreamDecoder = int16_t (*)(const Console* console, InStream* in, int64_t source_size,
                                  OutStream* out);

// Room for a temporary name such as "999999.tmp".
constexpr int kTempNameSize = 16;

// What the file entries need of the program that runs them: its console, how
// a destination is opened, temporary files for the ANALYZE wrapper, and where
// a failed write is reported.
struct FileEnv {
  const Console* console;
  // Creates or empties `path` for writing, as fopen "wb" does; nullptr when it
  // cannot (errno set).
  FILE* (*open_destination)(void* owner, const char* path);
  // The next temporary name that may be used, into `name`; false when none.
  bool (*take_temp_name)(void* owner, char name[kTempNameSize]);
  // Creates the temporary file exclusively under `name` (taking the next name
  // when that one is in use, `name` then updated) and registers it for removal.
  bool (*create_temp_file)(void* owner, char name[kTempNameSize]);
  // Removes a temporary file that the run holds.
  void (*remove_temp)(void* owner, const char* name);
  // A write, flush or close of `path` failed with `error` (an errno value).
  void (*write_failed)(void* owner, const char* path, int error);
  void* owner;
};

// A decoder's file entry: reads the whole source file, creates the destination.
using FileDecoder = int16_t (*)(const FileEnv* env, const char* source, const char* destination);

// The destination of a file entry: opened through the env, its bytes through
// `writer`, and closed with every write checked (a failure goes to the env's
// write_failed).
FILE* open_destination(const FileEnv* env, const char* path);
void close_destination(const FileEnv* env, const char* path, FILE* file, FileOutStream* writer);
