/*
 * Decides for each member whether a command works on it: a matching include, or having no
 * includes, lets it in, and a matching exclude then drops it. matched_ runs parallel to includes_
 * and gathers hits over the calls of selects(), so report_unmatched() belongs after the walk.
 */
#include "tovra/read/selection.h"

#include <fnmatch.h>

#include "tovra/shared/errors.h"
#include "tovra/shared/names.h"

namespace {

bool pattern_matches(const std::string& pattern, const MemberEntry& entry) {
  std::string as_listed = output_file_name(entry.dos_name, NameEncoding::kAuto, false);
  // Without FNM_PATHNAME a * also crosses slashes: *.txt matches docs/a.txt.
  return fnmatch(pattern.c_str(), as_listed.c_str(), FNM_CASEFOLD) == 0 ||
         fnmatch(pattern.c_str(), entry.stored_name.c_str(), FNM_CASEFOLD) == 0;
}

}  // namespace

MemberSelection::MemberSelection(const std::vector<std::string>& includes,
                                 const std::vector<std::string>& excludes)
    : includes_(includes), excludes_(excludes), matched_(includes.size(), false) {}

bool MemberSelection::selects(const MemberEntry& entry) {
  bool included = includes_.empty();
  // The loop does not stop at the first hit: with *.txt and read*, README.TXT must mark both, or
  // the second could be reported as unmatched.
  for (size_t i = 0; i < includes_.size(); ++i)
    if (pattern_matches(includes_[i], entry)) included = matched_[i] = true;
  if (!included) return false;
  for (const std::string& pattern : excludes_)
    if (pattern_matches(pattern, entry)) return false;
  return true;
}

int MemberSelection::report_unmatched(const std::string& command, const std::string& file) const {
  int count = 0;
  for (size_t i = 0; i < includes_.size(); ++i) {
    if (matched_[i]) continue;
    cli_error(command, file + ": " + display_path(includes_[i]) + ": no member matches");
    ++count;
  }
  return count;
}

std::string MemberSelection::nothing_selected() const {
  return includes_.empty() && excludes_.empty() ? "no members found" : "no member matches";
}
