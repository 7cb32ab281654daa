#include "sfx/temp_names.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "common/text_format.h"
#include "sfx/cleanup.h"
#include "sfx/platform.h"
#include "sfx/signal_hold.h"

namespace {

bool usable(const RunContext* run, const char* name) {
  return strcmp(name, run->names.reserved_output) != 0 && !path_entry_exists(name);
}

}  // namespace

char* make_temp_name(RunContext* run) {
  TempNames* names = &run->names;
  int32_t value = names->counter;
  names->counter = names->counter + 1;
  format_text(names->shared, sizeof names->shared, "%ld.tmp", static_cast<long>(value));
  names->counter = names->counter % kTempNameCycle;
  return names->shared;
}

bool take_temp_name(RunContext* run, char out[kTempNameSize]) {
  for (int32_t tries = 0; tries < kTempNameCycle; ++tries) {
    const char* name = make_temp_name(run);
    if (usable(run, name)) {
      strcpy(out, name);
      return true;
    }
  }
  return false;
}

namespace {

// The exclusive create of create_temp_file, its descriptor kept (read and
// write; creating a file checks no permission of the file itself).
int create_exclusive(RunContext* run, char name[kTempNameSize]) {
  for (int32_t tries = 0; tries < kTempNameCycle; ++tries) {
    if (strcmp(name, run->names.reserved_output) != 0) {
      // Created and registered as one step for a signal's cleanup.
      SignalHold hold;
      int fd = open(name, O_RDWR | O_APPEND | O_CREAT | O_EXCL, 0644);
      if (fd >= 0) {
        if (cleanup_track_temp(run, name)) return fd;
        close(fd);
        remove(name);
        return -1;
      }
      if (errno != EEXIST) return -1;
    }
    if (!take_temp_name(run, name)) return -1;
  }
  return -1;
}

}  // namespace

bool create_temp_file(RunContext* run, char name[kTempNameSize]) {
  int fd = create_exclusive(run, name);
  if (fd < 0) return false;
  close(fd);
  return true;
}

int open_new_temp(RunContext* run, char name[kTempNameSize], bool* by_name) {
  int fd = create_exclusive(run, name);
  if (fd < 0) return -1;
  // Every open of the file by name would succeed: the descriptor of the
  // create stands for them.
  *by_name = access(name, R_OK | W_OK) == 0;
  if (*by_name || access(name, W_OK) == 0) return fd;
  // The open that would empty it for writing is made, and fails as it would.
  close(fd);
  return open(name, O_WRONLY | O_TRUNC);
}

bool move_temp_to_free_name(RunContext* run, const char* from, char to[kTempNameSize]) {
  if (to[0] == '\0') return false;
  for (int32_t tries = 0; tries < kTempNameCycle; ++tries) {
    {
      // Renamed and noted as one step for a signal's cleanup.
      SignalHold hold;
      if (rename_no_replace(from, to)) {
        cleanup_rename_temp(run, from, to);
        return true;
      }
      if (errno != EEXIST) return false;
    }
    if (!take_temp_name(run, to)) return false;
  }
  return false;
}

void set_reserved_output_name(RunContext* run, const char* name) {
  char* reserved = run->names.reserved_output;
  size_t n = strlen(name);
  if (n >= sizeof run->names.reserved_output) n = sizeof run->names.reserved_output - 1;
  memcpy(reserved, name, n);
  reserved[n] = '\0';
}
