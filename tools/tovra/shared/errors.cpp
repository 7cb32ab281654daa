/*
 * Prints the CLI's error lines, flushing standard output first so that earlier results precede
 * them.
 */
#include "tovra/shared/errors.h"

#include <stdio.h>
#include <string.h>

void cli_error(const std::string& command, const std::string& message) {
  fflush(stdout);
  fprintf(stderr, "tovra %s: %s\n", command.c_str(), message.c_str());
}

std::string error_text(int error) { return strerror(error); }
