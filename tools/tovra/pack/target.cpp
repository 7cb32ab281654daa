#include "tovra/pack/target.h"

// The built-in program is built for the machine the CLI is built for.
const char* host_target() {
#if defined(__linux__) && defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__linux__) && defined(__arm__)
  return "linux-armhf";
#elif defined(__linux__) && defined(__i386__)
  return "linux-i386";
#elif defined(__linux__) && defined(__s390x__)
  return "linux-s390x";
#elif defined(_WIN64)
  return "windows-x86_64";
#else
  return "this machine";
#endif
}
