/*
 * Settles how many threads a command uses, from the -j option or the processors online. The
 * option's check accepts 1 to the maximum, so 0 can stand for "not given".
 */
#include "tovra/shared/jobs.h"

#include <unistd.h>

unsigned thread_count(unsigned requested) {
  if (requested > 0) return requested;
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

CLI::Option* add_jobs_option(CLI::App* command, unsigned* jobs) {
  return command
      ->add_option_function<std::string>(
          "-j,--jobs",
          [jobs](const std::string& n) { *jobs = static_cast<unsigned>(std::stoul(n)); },
          "Members worked on at once (default: one per processor)")
      ->type_name("N")
      ->check(CLI::Validator(
          [](std::string& n) {
            // The length and digit tests come first, so the conversion cannot throw: "12a" and
            // "99999" become 0 and are refused, like "0" itself.
            bool whole = !n.empty() && n.size() <= 4 &&
                         n.find_first_not_of("0123456789") == std::string::npos;
            unsigned value = whole ? static_cast<unsigned>(std::stoul(n)) : 0;
            return value >= 1 && value <= kMostJobs
                       ? std::string()
                       : "-j takes a whole number from 1 to " + std::to_string(kMostJobs);
          },
          "", "jobs"));
}
