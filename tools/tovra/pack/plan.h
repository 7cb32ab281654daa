// What `pack` is to write: the files as members, their methods, the front
// part and the comment, and how many threads may compress.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "tovra/pack/member_list.h"
#include "tovra/pack/targets.h"

enum class MemberMethod : uint8_t {
  kDefault,  // SIXPACK, or stored for a member that does not shrink
  kStored,
  kForced,  // the method given, whatever the result
  kAuto,    // the smallest of every encoder, or stored when none shrinks
};

struct PackPlan {
  std::string output;  // a path, or "-" for standard output
  bool archive_only = false;
  std::string stub;                          // the program in front; empty: the built-in one
  const EmbeddedProgram* program = nullptr;  // the built-in one; none: the host's
  std::string comment;
  MemberList members;
  MemberMethod method = MemberMethod::kDefault;
  std::vector<int16_t> methods;  // tried on each member, in this order; none: stored
  std::optional<int16_t> solid_method;
  bool best = false;  // the searching encoder wherever a method has one (--best)
  unsigned threads = 1;
  bool quiet = false;
};
