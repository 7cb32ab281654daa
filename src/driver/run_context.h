// The state of one run of the program, in one place: its console, its two
// settings, the temporary-name counter and its buffer, and the registry of
// the files it created. Handed down to the run and the walk; the one global
// is the pointer that the signal handlers reach it through (platform.h).
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include "common/console.h"
#include "methods/decode.h"

// Longest path the registry keeps.
constexpr int kCleanupPathSize = 4096;

struct RunSettings {
  // 0: ask_yes_no asks nothing and returns its default.
  int32_t prompts_enabled;
  // Nonzero: a file whose checksum differs is removed and the mismatch fails.
  int32_t delete_on_mismatch;
};

struct TempNames {
  int32_t counter;                             // 0 when the process starts, never reset
  char shared[kTempNameSize];                  // make_temp_name writes here
  char reserved_output[kCleanupPathSize];      // the member being extracted: never a temp name
};

struct CleanupEntry {
  volatile bool used;
  char path[kCleanupPathSize];
};

// A run holds at most a few temporaries at once (library, body, member, one
// for an ANALYZE member); the room left over is slack.
constexpr int kMaxTemps = 8;

struct CleanupRegistry {
  CleanupEntry temps[kMaxTemps];
  // The output being produced now; removed by a fatal stop or a signal only
  // once this run has created it.
  CleanupEntry output;
  volatile bool output_written;
  // The entry that stood at the output's name, moved to a hidden name while
  // the output is written: deleted when the member succeeds, put back when
  // it fails in any way.
  CleanupEntry aside;
};

// The program's own file, which is never moved aside.
struct OwnFile {
  bool known;
  dev_t device;
  ino_t inode;
};

// The first write that failed while a decoder's file entry ran.
struct WriteFailure {
  bool failed;
  int error;
  char path[kCleanupPathSize];
};

struct RunContext {
  Console console;
  RunSettings settings;
  TempNames names;
  CleanupRegistry cleanup;
  WriteFailure write_failure;
  OwnFile own_file;
  FileEnv file_env;  // what the decoders' file entries see of this run
};

// A fresh run with `console`; both settings 1, the counter at 0.
void run_context_init(RunContext* run, const Console& console);
// Sets both run settings to 1.
void reset_options(RunContext* run);
