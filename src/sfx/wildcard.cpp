#include "sfx/wildcard.h"

int16_t wildcard_match(const char* pattern, const char* name) {
  while (*pattern != '\0') {
    if (*pattern == '*') {
      while (*pattern == '*') ++pattern;
      if (*pattern == '\0') return 1;
      if (*pattern == '?') continue;
      char t = *pattern;
      while (*name != '\0' && *name != t) ++name;
      if (*name == '\0') return 0;
      ++name;
      ++pattern;
    } else if (*pattern == '?') {
      if (*name == '\0') return 0;
      ++name;
      ++pattern;
    } else {
      if (*name != *pattern) return 0;
      ++name;
      ++pattern;
    }
  }
  return 1;
}
