// `tovra list --json` written as the members are read: the file and the
// archive first, then one object per member, the closing fields after the
// array, so that memory stays small whatever the archive holds.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "tovra/read/input.h"
#include "tovra/read/member_check.h"
#include "tovra/read/member_walker.h"

// A member as `list` shows it, with its verdict when it was decoded.
struct ListedMember {
  MemberEntry entry;
  bool checked = false;
  MemberCheck check;
};

// The name a member extracts as, by default.
std::string listed_name(const MemberEntry& entry);
// Eight hex digits.
std::string hex32(uint32_t v);

class JsonListing {
 public:
  // Writes the document up to the members.
  JsonListing(FILE* out, const ArchiveInput& input);
  void member(const ListedMember& l);
  // Writes the closing fields; `body_ok` only when `tested`.
  void finish(int64_t count, const std::string& damage, const std::string* solid_error, bool tested,
              bool body_ok);

 private:
  FILE* out_;
  int64_t written_ = 0;
};
