/*
 * Looks up programs in the embedded table by target name and words the answers for the command
 * line. The lookup, the list and the error text walk the same table, whose first entry is the
 * default. kKnownTargets serves just to choose between two error messages, so adding a name there
 * makes no program available.
 */
#include "tovra/pack/targets.h"

#include <stdio.h>
#include <string.h>

namespace {

// Every platform a tovra may hold a program for, whether or not this one does.
const char* const kKnownTargets[] = {"linux-x86_64", "linux-aarch64", "linux-armhf",
                                     "linux-i386",   "linux-s390x",   "windows-x86_64"};

std::string held_names() {
  std::string names;
  for (size_t i = 0; i < kEmbeddedProgramCount; ++i)
    names += (i == 0 ? "" : ", ") + std::string(kEmbeddedPrograms[i].name);
  return names;
}

bool is_known(const std::string& name) {
  for (const char* known : kKnownTargets)
    if (name == known) return true;
  return false;
}

}  // namespace

// Relies on the table's order and on its holding at least one entry.
const EmbeddedProgram& host_program() { return kEmbeddedPrograms[0]; }

const EmbeddedProgram* find_program(const std::string& name, std::string* error) {
  for (size_t i = 0; i < kEmbeddedProgramCount; ++i)
    if (name == kEmbeddedPrograms[i].name) return &kEmbeddedPrograms[i];
  std::string what = is_known(name) ? "this tovra holds no program for target '" + name + "'"
                                    : "unknown target '" + name + "'";
  *error = what + " (it holds " + held_names() + "); --stub PATH takes any program";
  return nullptr;
}

std::string target_list() {
  std::string list;
  for (size_t i = 0; i < kEmbeddedProgramCount; ++i) {
    char line[80];
    snprintf(line, sizeof line, "%-16s %7zu bytes\n", kEmbeddedPrograms[i].name,
             kEmbeddedPrograms[i].size);
    list += line;
  }
  return list;
}

// Searching back from position 0 can match at the start alone, so this is a prefix test.
bool is_windows_target(const std::string& name) { return name.rfind("windows-", 0) == 0; }
