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
  int64_t available = 0;  // bytes of its data inside the file
  bool checked = false;
  MemberCheck check;
  bool cut_short() const { return available < entry.fields.stored_size; }
};

// The name a member extracts as, by default.
std::string listed_name(const MemberEntry& entry);
// Eight hex digits.
std::string hex32(uint32_t v);

// What the document says after its members.
struct JsonTotals {
  int64_t count;
  int64_t cut_short;
  int unmatched_patterns;
  const std::string& damage;       // "" when none
  const std::string* solid_error;  // nullptr when none
  bool tested;
  bool body_ok;  // only when tested
};

class JsonListing {
 public:
  // Writes the document up to the members.
  JsonListing(FILE* out, const ArchiveInput& input);
  void member(const ListedMember& l);
  void finish(const JsonTotals& totals);

 private:
  FILE* out_;
  int64_t written_ = 0;
};
