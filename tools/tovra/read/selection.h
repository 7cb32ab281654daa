// Which members a command works on: include patterns (none: every member)
// and excludes, shell-style (as fnmatch: *, ?, [...]), case-insensitive,
// matched against the name a member extracts as and against its stored name.
// It remembers which include patterns matched a member, so that a pattern
// that matched none is named.
#pragma once

#include <string>
#include <vector>

#include "tovra/read/member_walker.h"

class MemberSelection {
 public:
  MemberSelection(const std::vector<std::string>& includes,
                  const std::vector<std::string>& excludes);
  // Whether the member is selected; every include pattern it matches counts
  // as matched, also when an exclude then drops the member.
  bool selects(const MemberEntry& entry);
  // One line on standard error for each include pattern that matched no
  // member: "tovra COMMAND: FILE: PATTERN: no member matches". Their count.
  int report_unmatched(const std::string& command, const std::string& file) const;
  // Why a command that selected nothing fails, when no pattern explains it.
  std::string nothing_selected() const;
  bool has_includes() const { return !includes_.empty(); }

 private:
  std::vector<std::string> includes_;
  std::vector<std::string> excludes_;
  std::vector<bool> matched_;
};
