/*
 * Picks names for the run's temporary files and creates them. make_temp_name counts through
 * numbered names, take_temp_name skips those that exist or are reserved, and create_temp_file
 * claims one on disk and registers it for cleanup. A taken name is only free at that moment, so
 * creation may replace it in the caller's buffer.
 */
#include "driver/temp_names.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "common/text_format.h"
#include "driver/cleanup.h"
#include "driver/platform.h"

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
  // After kTempNameCycle - 1 the counter returns to 0, so the loops below stop after
  // kTempNameCycle tries: more would repeat names.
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

bool create_temp_file(RunContext* run, char name[kTempNameSize]) {
  for (int32_t tries = 0; tries < kTempNameCycle; ++tries) {
    if (strcmp(name, run->names.reserved_output) != 0) {
      // Created and registered as one step for a signal's cleanup.
      SignalHold hold;
      int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd >= 0) {
        close(fd);
        // A file that cannot be registered would escape cleanup, so it is removed again.
        if (cleanup_track_temp(run, name)) return true;
        remove(name);
        return false;
      }
      // Only a name taken in the meantime is worth another try.
      if (errno != EEXIST) return false;
    }
    if (!take_temp_name(run, name)) return false;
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
