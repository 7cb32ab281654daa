// The names `pack` stores its members under, settled for all of them at once:
// each file's own name where the program extracts it as it is, a refusal where
// it would not or where two files would extract as one name, or with
// --dos-names a DOS name instead of the refusal. A DOS name is in upper case,
// as DOS wrote names, and so is every name of a clash: neighbours never differ
// in case because one of them came first.
#pragma once

#include <vector>

#include "tovra/pack/member_list.h"
#include "tovra/pack/names.h"
#include "tovra/pack/refusals.h"

// Sets every member's stored name; with refusals (added to `refusals`) the
// names are not to be used.
void name_members(MemberList* members, StoredNames encoding, bool dos_names,
                  std::vector<Refusal>* refusals);
