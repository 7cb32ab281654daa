// The tovra-sfx programs this build made, one per target: what tovra holds
// and what `pack --target` writes.
#pragma once

#include <string>
#include <vector>

struct BuiltProgram {
  std::string target;    // "linux-aarch64"
  std::string path;      // bin/sfx/<target>/tovra-sfx[.exe]
  std::string emulator;  // what runs it here; empty when the machine does
};

// The host's first, in the order tovra holds them.
const std::vector<BuiltProgram>& built_programs();
// The program for `target`, or nullptr when this build made none.
const BuiltProgram* built_program(const std::string& target);
