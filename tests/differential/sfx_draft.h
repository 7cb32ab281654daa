// What the drawing of one self-extracting case shares between its files:
// the generator and the tags that become the case's description; and the
// parts of the archive around the members, each drawn with its damage.
#pragma once

#include <string>
#include <vector>

#include "sfx_case.h"

struct Draft {
  Rng* rng;
  std::vector<std::string> tags;
  void tag(const std::string& t) { tags.push_back(t); }
};

// The library of `members`, with damage to a record or to the stream itself.
Bytes build_damaged_library(Draft* d, std::vector<DrawnMember>* members);
// The body: `library` as it is, or compressed whole (solid).
void draw_solid(Draft* d, ArchiveLayout* layout, const Bytes& library);
void draw_comment(Draft* d, ArchiveLayout* layout);
void draw_body_checksum(Draft* d, ArchiveLayout* layout);
// The archive's bytes, its header damaged, or no header at all.
Bytes damage_header(Draft* d, const ArchiveLayout& layout);
