/*
 * Settles the stored names in passes over the list. The first takes each name `stored_name_for`
 * accepts and looks it up, case folded, among the members already held; a problem or a clash
 * becomes a refusal, or with `dos_names` is put off. Then each clash picks at most one member to
 * keep its name, and the last pass gives the others DOS names that avoid all names held. The table
 * holds member indexes only and reads names from the list, so a name must be set before its member
 * is added.
 */
#include "tovra/pack/member_names.h"

#include <string.h>

#include <string>
#include <unordered_map>

#include "tovra/pack/index_table.h"
#include "tovra/shared/names.h"

namespace {

// Hashes the folded key, so that a.txt and A.TXT meet in the table and `same_key` can compare
// them.
uint64_t key_hash(const std::string& stored) {
  std::string key = output_name_key(stored);
  return hash_bytes(kHashStart, key.data(), key.size());
}

bool same_key(const std::string& a, const std::string& b) {
  // Folding changes no length, so names of different sizes are told apart without building keys.
  return a.size() == b.size() && output_name_key(a) == output_name_key(b);
}

struct KeyHash {
  const MemberList* members;
  uint64_t operator()(uint32_t i) const { return key_hash(members->stored_name(i)); }
};

std::string clash_reason(const std::string& stored, const MemberList& members, size_t first) {
  std::string first_path = display_path(members.path(first));
  std::string first_stored = members.stored_name(first);
  if (first_stored == stored)
    return "extracts as " + shown_name(stored) + ", as does " + first_path +
           "; rename one, or use --dos-names";
  return "extracts as " + shown_name(stored) + ", and " + first_path + " as " +
         shown_name(first_stored) +
         ", one name where case does not count (as on DOS); rename one, or use --dos-names";
}

}  // namespace

void name_members(MemberList* members, StoredNames encoding, bool dos_names,
                  std::vector<Refusal>* refusals) {
  MemberList& list = *members;
  // A member to be given a DOS name (--dos-names) holds no output name yet.
  std::vector<bool> renamed(list.size(), false);
  IndexTable<KeyHash> held{KeyHash{&list}};  // members by output name
  // Passes over members marked in `renamed`: they may still be in the table under a name they are
  // about to give up.
  auto holder = [&](const std::string& stored) {
    return held.find(key_hash(stored), [&](uint32_t i) {
      return !renamed[i] && same_key(list.stored_name(i), stored);
    });
  };
  // The later members of each clash, by its first member.
  std::unordered_map<uint32_t, std::vector<uint32_t>> clashes;
  for (uint32_t i = 0; i < list.size(); ++i) {
    NameVerdict v = stored_name_for(list.file_name(i), encoding);
    if (!v.problem.empty()) {
      renamed[i] = dos_names;
      if (!dos_names)
        refusals->push_back(Refusal{v.no_dot ? RefusalKind::kNoDot : RefusalKind::kOtherName,
                                    list.path(i), display_path(list.path(i)) + ": " + v.problem});
      continue;
    }
    list.set_stored_name(i, v.stored);
    uint32_t first = holder(v.stored);
    if (first == IndexTable<KeyHash>::kNone) {
      held.add(i);
    } else if (dos_names) {
      // The later member is not added to `held`, so further ones of the same name find the same
      // `first` and join one group.
      clashes[first].push_back(i);
    } else {
      std::string path = list.path(i);
      refusals->push_back(Refusal{RefusalKind::kCollision, path,
                                  display_path(path) + ": " + clash_reason(v.stored, list, first)});
    }
  }
  if (!dos_names) return;
  // In a clash, the first name already as DOS writes it keeps it; the others
  // get DOS names beside it.
  for (auto& [first, later] : clashes) {
    later.insert(later.begin(), first);
    size_t keeper = later.size();
    for (size_t k = 0; k < later.size() && keeper == later.size(); ++k) {
      std::string stored = list.stored_name(later[k]);
      // A name equal to its own key has no lower-case ASCII letter. Of Read.me and READ.ME the
      // second is the keeper; when there is none, `keeper` stays at `later.size()` and all are
      // renamed.
      if (stored == output_name_key(stored)) keeper = k;
    }
    for (size_t k = 0; k < later.size(); ++k) renamed[later[k]] = k != keeper;
    // Index 0 is the clash's first member, in the table since the first pass; another keeper must
    // be added before DOS names are chosen.
    if (keeper < later.size() && keeper > 0) held.add(later[keeper]);
  }
  auto taken = [&](const std::string& name) { return holder(name) != IndexTable<KeyHash>::kNone; };
  for (uint32_t i = 0; i < list.size(); ++i) {
    if (!renamed[i]) continue;
    // Each name is set, unmarked and added before the next is chosen. For a.txt and A.txt, neither
    // a keeper, the first becomes A.TXT and the second, finding that taken, A~1.TXT.
    list.set_stored_name(i, dos_name_avoiding(list.file_name(i), taken));
    renamed[i] = false;
    held.add(i);
  }
}
