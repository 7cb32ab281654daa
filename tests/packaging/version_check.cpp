// Checks the generated version header against the version the build passes in:
// TOVRA_VERSION must be that text, and its three parts must agree with it.
#include <stdio.h>
#include <string.h>

#include "tovra_version.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: tovra_version_check EXPECTED_VERSION\n");
    return 2;
  }
  char parts[64];
  snprintf(parts, sizeof parts, "%d.%d.%d", TOVRA_VERSION_MAJOR, TOVRA_VERSION_MINOR,
           TOVRA_VERSION_PATCH);
  printf("TOVRA_VERSION \"%s\", parts %s, expected %s\n", TOVRA_VERSION, parts, argv[1]);
  if (strcmp(TOVRA_VERSION, argv[1]) != 0 || strcmp(parts, argv[1]) != 0) {
    fprintf(stderr, "the version header does not carry the project's version\n");
    return 1;
  }
  return 0;
}
