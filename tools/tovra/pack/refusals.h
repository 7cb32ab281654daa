// Why `pack` writes nothing: one line per problem (the file, the reason, what
// to do), and after them one line that sums them up by kind, so that a wall of
// refusals on a real tree ends in what to do about it.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

enum class RefusalKind : uint8_t {
  kOutput,      // about the output itself, or no files at all
  kNoDot,       // a name the program passes over
  kCollision,   // two files, one output name
  kOtherName,   // any other name the program would extract otherwise
  kUnreadable,  // cannot be found, opened or read
  kTooLarge,    // 2 GiB or more
  kNotAFile,    // a FIFO, socket or device named
  kDirectory,   // a directory named without -r
};

struct Refusal {
  RefusalKind kind;
  std::string path;  // the file refused, as given or found; empty for kOutput
  std::string line;  // "PATH: reason"
};

// "nothing written: N files refused (COUNTS BY KIND)[; --dos-names ...]",
// each file counted once, under its first refusal; empty when no file was
// refused (a refusal of the output says enough on its own).
std::string refusal_summary(const std::vector<Refusal>& refusals);
