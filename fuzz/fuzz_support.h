// What the fuzz targets share: ending the run when a property does not hold,
// and a scratch directory of the process's own.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

// The target's name, before each message of require(); every target that
// includes this header defines it.
extern const char kFuzzTarget[];

// Ends the run, `what` on standard error, when `condition` is false.
inline void require(bool condition, const char* what) {
  if (condition) return;
  fprintf(stderr, "%s: %s\n", kFuzzTarget, what);
  abort();
}

// A new directory `prefix`-XXXXXX in TMPDIR (or /tmp): parallel fuzzing jobs
// each have their own.
inline std::string make_scratch(const char* prefix) {
  const char* tmp = getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  require(mkdtemp(name.data()) != nullptr, "cannot make a scratch directory");
  return name.data();
}

// /dev/null for writing: where the commands' reports go.
inline FILE* open_discard() {
  FILE* discard = fopen("/dev/null", "w");
  require(discard != nullptr, "cannot open /dev/null");
  return discard;
}
