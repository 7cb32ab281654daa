/*
 * Derives how many results may wait from the open-file limit: half of what remains beyond 64
 * descriptors, at least 1, at most 1024.
 */
#include "tovra/read/member_pump.h"

#include <sys/resource.h>

#include <algorithm>

size_t held_results() {
  constexpr size_t kMost = 1024;
  constexpr rlim_t kKeptFree = 64;  // for the archive, the directory, standard streams, ...
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMost;
  if (limit.rlim_cur <= kKeptFree + 2) return 1;
  return std::min(static_cast<size_t>((limit.rlim_cur - kKeptFree) / 2), kMost);
}
