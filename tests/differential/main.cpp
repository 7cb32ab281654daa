// tovra_differential: records how tovra-sfx and `tovra pack` behave on a
// few thousand generated cases, and checks a later build against the record.
#include <stdio.h>

#include "verbs.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  Options options;
  std::string error;
  if (!parse_options(args, &options, &error)) {
    fprintf(stderr, "tovra_differential: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  return options.verb == "record" ? record_verb(options) : check_verb(options);
}
