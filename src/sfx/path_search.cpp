#include "sfx/path_search.h"

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that a shell would start: regular, and executable for this process.
bool startable(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, X_OK) == 0;
}

}  // namespace

bool find_in_search_path(const char* name, const char* search_path, char* out, size_t size) {
  if (size == 0) return false;
  out[0] = '\0';
  if (name[0] == '\0' || strchr(name, '/') != nullptr) return false;
  const size_t name_length = strlen(name);
  const char* directory = search_path != nullptr ? search_path : kDefaultSearchPath;
  for (;;) {
    const char* end = strchr(directory, ':');
    size_t length = end != nullptr ? static_cast<size_t>(end - directory) : strlen(directory);
    // "<directory>/<name>", or the name alone for the current directory.
    size_t prefix = length == 0 ? 0 : length + 1;
    if (prefix + name_length < size) {
      memcpy(out, directory, length);
      if (prefix != 0) out[length] = '/';
      memcpy(out + prefix, name, name_length + 1);
      if (startable(out)) return true;
    }
    if (end == nullptr) break;
    directory = end + 1;
  }
  out[0] = '\0';
  return false;
}
