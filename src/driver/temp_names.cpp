#include "driver/temp_names.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "driver/cleanup.h"
#include "driver/format.h"
#include "driver/platform.h"

namespace {

int32_t counter = 0;
char shared_name[kTempNameSize];
char reserved_output[kCleanupPathSize] = "";

bool usable(const char* name) {
  return strcmp(name, reserved_output) != 0 && !path_entry_exists(name);
}

}  // namespace

char* make_temp_name() {
  int32_t value = counter;
  counter = counter + 1;
  format_text(shared_name, sizeof shared_name, "%ld.tmp", static_cast<long>(value));
  counter = counter % kTempNameCycle;
  return shared_name;
}

void set_temp_counter(int32_t value) { counter = value; }

bool take_temp_name(char out[kTempNameSize]) {
  for (int32_t tries = 0; tries < kTempNameCycle; ++tries) {
    const char* name = make_temp_name();
    if (usable(name)) {
      strcpy(out, name);
      return true;
    }
  }
  return false;
}

bool create_temp_file(char name[kTempNameSize]) {
  for (int32_t tries = 0; tries < kTempNameCycle; ++tries) {
    if (strcmp(name, reserved_output) != 0) {
      int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd >= 0) {
        close(fd);
        if (cleanup_track_temp(name)) return true;
        remove(name);
        return false;
      }
      if (errno != EEXIST) return false;
    }
    if (!take_temp_name(name)) return false;
  }
  return false;
}

void set_reserved_output_name(const char* name) {
  size_t n = strlen(name);
  if (n >= sizeof reserved_output) n = sizeof reserved_output - 1;
  memcpy(reserved_output, name, n);
  reserved_output[n] = '\0';
}
