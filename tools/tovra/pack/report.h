// What `pack` tells about a run that writes: the note on what the format does
// not keep (once per run, however many files it concerns) and the closing
// line that says what was written.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tovra/pack/plan.h"

// The lines of the note on permissions and dates for the members that are
// executable or private: none when no member is; one naming the file when one
// is; else one with the count, preceded with `verbose` by one line per file.
std::vector<std::string> permission_note(const MemberList& members, bool verbose);

// What write_pack wrote: the archive (header, comment and body, the program in
// front not counted), and of it the body (the members' records and data, or
// the solid stream).
struct PackWritten {
  int64_t archive = 0;
  int64_t body = 0;
};

// "wrote OUTPUT: N members in SIZE (files SIZE, compressed to P%), TARGET",
// SIZE being the archive's (the same whatever program is in front) and P the
// body's size in percent of the files'.
std::string closing_line(const PackPlan& plan, const PackWritten& written);
