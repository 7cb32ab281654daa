// The files `pack` is given, found before anything is written: files named
// as they are, directories walked with -r (files only, in sorted order,
// symbolic links inside followed only with -L).
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "tovra/pack/refusals.h"

struct PackInput {
  std::string path;       // as given, or as found in a walk (for messages)
  std::string file_name;  // the last component of the path
  int64_t size = 0;
  mode_t mode = 0;
  dev_t device = 0;
  ino_t inode = 0;
};

struct InputWalk {
  bool recursive = false;  // -r
  bool follow = false;     // -L
};

// What a gathering found: the files in order, every refusal ("PATH: reason",
// each a line of its own), and the notes about what was passed over.
struct GatheredInputs {
  std::vector<PackInput> files;
  std::vector<Refusal> refusals;
  std::vector<std::string> notes;
};

GatheredInputs gather_inputs(const std::vector<std::string>& paths, const InputWalk& walk);
