/*
 * Splits the build's program list into records once, on the first request, and answers lookups by
 * target from that one list.
 */
#include "support/built_programs.h"

#include <sstream>

namespace {

// TOVRA_SFX_PROGRAMS: "target,path,emulator" items separated by "|".
std::vector<BuiltProgram> parse(const std::string& text) {
  std::vector<BuiltProgram> programs;
  std::stringstream items(text);
  std::string item;
  while (std::getline(items, item, '|')) {
    std::stringstream fields(item);
    BuiltProgram p;
    std::getline(fields, p.target, ',');
    std::getline(fields, p.path, ',');
    std::getline(fields, p.emulator, ',');
    programs.push_back(p);
  }
  return programs;
}

}  // namespace

const std::vector<BuiltProgram>& built_programs() {
  static const std::vector<BuiltProgram> programs = parse(TOVRA_SFX_PROGRAMS);
  return programs;
}

// The pointer leads into the static list, so it stays valid until the test program exits and must
// not be freed.
const BuiltProgram* built_program(const std::string& target) {
  for (const BuiltProgram& p : built_programs())
    if (p.target == target) return &p;
  return nullptr;
}
