// Writing the archive of `pack` as a stream: members compressed on several
// threads, each into a spool of its own, and put into the output in member
// order, each record with the sizes and checksums found as its bytes passed.
// Memory stays bounded by the threads' working sets whatever the inputs'
// sizes; the output is the same for any number of threads.
#pragma once

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "tovra/pack_inputs.h"

enum class MemberMethod : uint8_t {
  kDefault,  // SIXPACK, or stored for a member that does not shrink
  kStored,
  kForced,  // the method given, whatever the result
  kAuto,    // the smallest of every encoder, or stored when none shrinks
};

struct PackMember {
  PackInput input;
  std::string stored_name;
};

struct PackPlan {
  std::string output;  // a path, or "-" for standard output
  bool archive_only = false;
  std::string stub;  // the program in front; empty: the built-in one
  std::string comment;
  std::vector<PackMember> members;
  MemberMethod method = MemberMethod::kDefault;
  int16_t forced_method = 0;
  std::optional<int16_t> solid_method;
  unsigned threads = 1;
  bool quiet = false;
};

// What lies before the body, known before any member is read: the program
// (with its padding), the header and the comment. 0 and a refusal in `error`
// ("PATH: reason") when the program cannot be used.
int64_t archive_front_size(const PackPlan& plan, std::string* error);

// Writes the file. On a failure prints "tovra pack: FILE: reason", leaves
// nothing at the output (an old file there stays as it was) and returns
// false.
bool write_pack(const PackPlan& plan);
