// The tool's two verbs and their options.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct Options {
  std::string verb;  // record, check
  std::string program, cli;
  int sfx_cases = 3000;
  int pack_cases = -1;  // -1: all of them
  uint64_t seed = 1;
  std::string out, recording, report;
  std::string only;  // "", "sfx" or "pack"
  int jobs = 1;
  int deadline = 20;    // seconds a run may take before it is killed
  std::string scratch;  // default: $TMPDIR or /tmp
};

// False, with `error` set, on a usage error.
bool parse_options(const std::vector<std::string>& args, Options* options, std::string* error);
extern const char kUsage[];

// Exit statuses: 0 nothing differs (record: written), 1 a difference, 2 usage or I/O error.
int record_verb(const Options& options);
int check_verb(const Options& options);
