// What pack notes about the program it puts in front: where a Windows
// program cannot work as asked, and what a --stub's headers say it is.
#pragma once

#include <string>
#include <vector>

#include "common/byte_source.h"
#include "tovra/pack/plan.h"

// For a Windows target: an OUTPUT not ending in .exe, and every member whose
// name is a device there (the program cannot extract it on Windows). Each
// note is one line, "PATH: ...".
std::vector<std::string> target_notes(const PackPlan& plan);

// What the --stub file `stub` (its bytes in `source`) is: an ELF or PE
// program for the machine its headers name (and the target of that machine),
// or neither, put in front all the same.
std::string stub_note(const std::string& stub, const ByteSource* source);
