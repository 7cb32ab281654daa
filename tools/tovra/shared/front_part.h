// What the program in front of an archive runs on, from its own headers: an
// ELF program (its machine and class), a PE (Windows) program (its machine),
// a DOS (MZ) program, or something else.
#pragma once

#include <stdint.h>

#include <string>

#include "common/byte_source.h"

enum class FrontKind { kElf, kPe, kDos, kOther };

struct FrontPart {
  FrontKind kind = FrontKind::kOther;
  std::string machine;  // "64-bit x86-64", "x86-64" (PE), ...; empty for DOS and others
  std::string target;   // the target of tovra's programs that this one matches, or empty
};

// The front part: the first `size` bytes of `source` (a header that reaches
// past them counts as absent).
FrontPart identify_front_part(const ByteSource* source, int64_t size);

// "an ELF program for 64-bit x86-64 (linux-x86_64)", "a PE (Windows) program
// for x86-64 (windows-x86_64)", "a DOS (MZ) program" or "unknown data".
std::string describe_front_part(const FrontPart& front);
// The same for the head of a listing, after "a self-extracting file":
// " for linux-x86_64" where a target matches, else " with " and the above.
std::string front_part_in_listing(const FrontPart& front);
// "ELF", "PE", "DOS" or "other".
const char* front_kind_name(FrontKind kind);
