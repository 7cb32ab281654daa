// The state of one run of the program, in one place: its console, its two
// settings, the temporary-name counter and its buffer, and the registry of
// the files it created. Handed down to the run and the walk; the one global
// is the pointer that the signal handlers reach it through (platform.h).
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include "archive/checksum.h"
#include "common/console.h"
#include "common/stream.h"
#include "methods/file_entry.h"

// Longest path the registry keeps.
constexpr int kCleanupPathSize = 4096;

struct RunSettings {
  // 0: ask_yes_no asks nothing and returns its default.
  int32_t prompts_enabled;
  // Nonzero: a file whose checksum differs is removed and the mismatch fails.
  int32_t delete_on_mismatch;
};

struct TempNames {
  int32_t counter;                         // 0 when the process starts, never reset
  char shared[kTempNameSize];              // make_temp_name writes here
  char reserved_output[kCleanupPathSize];  // the member being extracted: never a temp name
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
  // The output created ahead of its member's line, not yet opened by the
  // member's writer (-1: none).
  int created_output;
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

// Room of the run's buffers. The copy buffer holds whole blocks of a member's
// copy (8,192 bytes each), and a compressed member up to its size whole.
constexpr size_t kLibraryBufferSize = 65536;
constexpr size_t kCopyBufferSize = 131072;
constexpr size_t kSourceBufferSize = 65536;
constexpr size_t kDestinationBufferSize = 65536;
constexpr size_t kSixpackModelRoom = 65536;
constexpr size_t kSixpackRingRoom = 65536;

// Kept from member to member, so that no member allocates or frees them.
// Last in the run and never cleared: pages the run does not use stay untouched.
struct RunBuffers {
  alignas(16) uint8_t library[kLibraryBufferSize];
  alignas(16) uint8_t copy[kCopyBufferSize];
  alignas(16) uint8_t source[kSourceBufferSize];
  alignas(16) uint8_t destination[kDestinationBufferSize];
  alignas(16) uint8_t sixpack_model[kSixpackModelRoom];
  alignas(16) uint8_t sixpack_ring[kSixpackRingRoom];
};

// The destination a decoder writes, through the run's destination buffer,
// its bytes summed on their way out.
struct RunDestination {
  DescriptorOutStream stream;
  int fd;  // -1 when none is open
  ChecksumState sum;
  // The last destination closed after every write and the close succeeded:
  // `sum` covers exactly what the file at `path` holds.
  bool whole;
  char path[kCleanupPathSize];
};

// A decoder's source: a file read through a descriptor, or the member temp's
// bytes where the copy left them.
struct RunSource {
  DescriptorInStream file;
  MemoryInStream memory;
  bool file_open;
};

// The member temp, kept open from one compressed member to the next and
// emptied after each, where the run can read and write it back by name (its
// opens by name would all succeed); otherwise it comes and goes per member.
struct MemberTemp {
  int fd;  // -1: no temp held open
  char name[kTempNameSize];
  dev_t device;
  ino_t inode;
  // The member now in it, written whole: a decoder's source of that name is
  // read from here, from the copy buffer when it held all of it (a size of at
  // most kCopyBufferSize).
  bool ready;
  int64_t size;
};

struct RunContext {
  Console console;
  RunSettings settings;
  TempNames names;
  CleanupRegistry cleanup;
  WriteFailure write_failure;
  OwnFile own_file;
  FileEnv file_env;  // what the decoders' file entries see of this run
  RunDestination destination;
  RunSource source;
  MemberTemp member_temp;
  RunBuffers buffers;  // last (see RunBuffers)
};
