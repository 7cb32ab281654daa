// The tovra-sfx programs this tovra holds, one per target platform, and the
// choice among them for `pack --target`.
#pragma once

#include <stddef.h>

#include <string>

struct EmbeddedProgram {
  const char* name;  // the target, e.g. "linux-aarch64"
  const unsigned char* bytes;
  size_t size;
};

// Generated at build time: the host's program first, then the others built.
extern const EmbeddedProgram kEmbeddedPrograms[];
extern const size_t kEmbeddedProgramCount;

// The host's program: what pack writes when no target is named.
const EmbeddedProgram& host_program();
// The program of target `name`, or nullptr (with the one-line reason in
// `error`) when this tovra holds none of that name.
const EmbeddedProgram* find_program(const std::string& name, std::string* error);
// The targets held, one a line with the size of its program.
std::string target_list();
// Whether the target's programs run on Windows.
bool is_windows_target(const std::string& name);
