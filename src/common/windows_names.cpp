/*
 * Finds the last component of a path, cuts it at its first dot and drops trailing blanks, then
 * compares what is left with the device names by length and letters.
 */
#include "common/windows_names.h"

#include <stddef.h>

namespace {

// Windows's device names, without their digit where one follows.
const char* const kDeviceNames[] = {"CON", "PRN", "AUX", "NUL"};
const char* const kNumberedDevices[] = {"COM", "LPT"};

// ASCII only, so the locale has no say.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_letters(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (upper(a[i]) != b[i]) return false;
  return true;
}

}  // namespace

bool is_windows_device_name(const char* path) {
  const char* name = path;
  for (const char* q = path; *q != '\0'; ++q)
    if (*q == '\\' || *q == '/') name = q + 1;
  // For "con .txt" n is first 4, then 3 without the blank, and CON matches.
  size_t n = 0;
  while (name[n] != '\0' && name[n] != '.') ++n;
  while (n > 0 && name[n - 1] == ' ') --n;
  if (n == 3) {
    for (const char* device : kDeviceNames)
      if (same_letters(name, device, 3)) return true;
  } else if (n == 4 && name[3] >= '1' && name[3] <= '9') {
    for (const char* device : kNumberedDevices)
      if (same_letters(name, device, 3)) return true;
  }
  return false;
}
