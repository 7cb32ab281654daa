// The files `pack` is given, found before anything is written: files named
// as they are, directories walked with -r (files only, in sorted order,
// symbolic links inside followed only with -L).
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "tovra/pack/member_list.h"
#include "tovra/pack/refusals.h"

struct InputWalk {
  bool recursive = false;  // -r
  bool follow = false;     // -L
};

// What a gathering found: the files in order, every refusal ("PATH: reason",
// each a line of its own), and the notes about what was passed over.
struct GatheredInputs {
  MemberList files;
  std::vector<Refusal> refusals;
  std::vector<std::string> notes;
};

GatheredInputs gather_inputs(const std::vector<std::string>& paths, const InputWalk& walk);
