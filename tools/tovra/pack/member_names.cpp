#include "tovra/pack/member_names.h"

#include <map>
#include <set>
#include <string>

#include "tovra/shared/names.h"

namespace {

std::string clash_reason(const std::string& stored, const PackMember& first) {
  if (first.stored_name == stored)
    return "extracts as " + shown_name(stored) + ", as does " + display_path(first.input.path) +
           "; rename one, or use --dos-names";
  return "extracts as " + shown_name(stored) + ", and " + display_path(first.input.path) + " as " +
         shown_name(first.stored_name) +
         ", one name where case does not count (as on DOS); rename one, or use --dos-names";
}

}  // namespace

std::vector<PackMember> name_members(const std::vector<PackInput>& files, StoredNames encoding,
                                     bool dos_names, std::vector<Refusal>* refusals) {
  std::vector<PackMember> members(files.size());
  std::vector<bool> rename(files.size(), false);      // to be given a DOS name
  std::map<std::string, std::vector<size_t>> by_key;  // output name key -> members, in order
  for (size_t i = 0; i < files.size(); ++i) {
    PackMember& m = members[i];
    m.input = files[i];
    NameVerdict v = stored_name_for(m.input.file_name, encoding);
    if (!v.problem.empty()) {
      rename[i] = dos_names;
      if (!dos_names)
        refusals->push_back(Refusal{v.no_dot ? RefusalKind::kNoDot : RefusalKind::kOtherName,
                                    m.input.path, display_path(m.input.path) + ": " + v.problem});
      continue;
    }
    m.stored_name = v.stored;
    std::vector<size_t>& owners = by_key[output_name_key(v.stored)];
    if (!owners.empty() && !dos_names)
      refusals->push_back(Refusal{
          RefusalKind::kCollision, m.input.path,
          display_path(m.input.path) + ": " + clash_reason(v.stored, members[owners.front()])});
    owners.push_back(i);
  }
  if (!dos_names) return members;
  // In a clash, the first name already as DOS writes it keeps it; the others
  // get DOS names beside it.
  std::set<std::string> taken;
  for (const auto& [key, owners] : by_key) {
    size_t keeper = owners.size();
    for (size_t k = 0; k < owners.size() && keeper == owners.size(); ++k)
      if (owners.size() == 1 || members[owners[k]].stored_name == key) keeper = k;
    for (size_t k = 0; k < owners.size(); ++k) rename[owners[k]] = k != keeper;
    if (keeper < owners.size()) taken.insert(key);
  }
  for (size_t i = 0; i < members.size(); ++i) {
    if (!rename[i]) continue;
    members[i].stored_name = dos_name_for(members[i].input.file_name, taken);
    taken.insert(output_name_key(members[i].stored_name));
  }
  return members;
}
