// The member walk over a hostile library stream: record parsing, names, sizes,
// copies, checksums and the run's temporary files. The codecs have fuzzers of
// their own; here members use only the methods whose decoders return on every
// input (the others may end the process by design).
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archive/format.h"
#include "common/console.h"
#include "driver/members.h"

namespace {

void quiet_write(void*, int, const char*, size_t) {}
void quiet_flush(void*) {}
int no_key(void*) { return -1; }
const ConsoleHooks kQuiet = {quiet_write, quiet_flush, no_key, nullptr};

// Members with methods that may stop the process are turned into stored ones.
void tame_methods(std::vector<uint8_t>& library) {
  size_t at = 0;
  while (at + kMemberHeaderSize <= library.size()) {
    uint8_t* record = library.data() + at;
    int16_t method = read_i16le(record + kMemberMethod);
    if (method == 0 || method == 3 || method == 6 || method == -2)
      write_u32le(record + kMemberMethod, static_cast<uint32_t>(kMethodValueStored));
    int32_t size = read_i32le(record + kMemberStoredSize);
    if (size < 0) break;
    at += kMemberHeaderSize + static_cast<size_t>(size);
  }
}

void clear_directory() {
  DIR* dir = opendir(".");
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) remove(entry->d_name);
  }
  closedir(dir);
}

char scratch[] = "/tmp/tovra-fuzz-walk-XXXXXX";

void remove_scratch() {
  clear_directory();
  if (chdir("/") == 0) rmdir(scratch);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    if (mkdtemp(scratch) == nullptr || chdir(scratch) != 0) abort();
    atexit(remove_scratch);
    console_set_hooks(&kQuiet);
    ready = true;
  }
  std::vector<uint8_t> library(data, data + size);
  tame_methods(library);
  FILE* file = fopen("lib.tmp", "wb");
  fwrite(library.data(), 1, library.size(), file);
  fclose(file);
  char name[16] = "lib.tmp";
  extract_members(name, "*.*", "");
  clear_directory();
  return 0;
}
