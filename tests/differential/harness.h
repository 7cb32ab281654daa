// Running one case: its files laid out in a scratch directory of its own, the
// program run as a child there, and what it did turned into the fields of a
// recording line (paths of the scratch directory replaced by placeholders).
#pragma once

#include <stdint.h>

#include <string>

#include "recording.h"

struct Harness {
  std::string program;        // tovra-sfx, absolute
  std::string cli;            // tovra, absolute
  std::string program_front;  // the program's bytes padded as they stand before an archive
  uint64_t seed = 0;
  std::string scratch;  // the directory the cases' directories are made in
  int deadline_seconds = 30;
};

std::string sfx_case_id(int index);
std::string pack_case_id(int index);

// The case directory is made under `h.scratch` and removed afterwards.
CaseRecord run_sfx_case(const Harness& h, int index);
CaseRecord run_pack_case(const Harness& h, int index);
