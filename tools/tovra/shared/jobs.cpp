#include "tovra/shared/jobs.h"

#include <unistd.h>

unsigned thread_count(unsigned requested) {
  if (requested > 0) return requested;
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

CLI::Option* add_jobs_option(CLI::App* command, unsigned* jobs) {
  return command
      ->add_option("-j,--jobs", *jobs, "Members worked on at once (default: one per processor)")
      ->check(CLI::PositiveNumber);
}
