/*
 * Condenses the refusals into one line: files counted by kind, in the order of `kKinds`, then what
 * --dos-names would mend. The table drives both the counting and the words, so a kind without a
 * row would raise the total but not appear in the brackets.
 */
#include "tovra/pack/refusals.h"

#include <set>

namespace {

struct KindWords {
  RefusalKind kind;
  const char* one;
  const char* many;
  bool dos_names_mend;  // --dos-names gives such a file a name the program keeps
};

// In the order the summary names them.
constexpr KindWords kKinds[] = {
    {RefusalKind::kNoDot, "without a dot", "without a dot", true},
    {RefusalKind::kCollision, "name that collides", "names that collide", true},
    {RefusalKind::kOtherName, "other unusable name", "other unusable names", true},
    {RefusalKind::kUnreadable, "that cannot be read", "that cannot be read", false},
    {RefusalKind::kTooLarge, "of 2 GiB or more", "of 2 GiB or more", false},
    {RefusalKind::kNotAFile, "not a regular file", "not regular files", false},
    {RefusalKind::kDirectory, "directory without -r", "directories without -r", false},
};

std::string counted(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string refusal_summary(const std::vector<Refusal>& refusals) {
  size_t count[sizeof kKinds / sizeof kKinds[0]] = {};
  size_t files = 0;
  size_t mended = 0;
  std::set<std::string> seen;
  for (const Refusal& r : refusals) {
    // A path counts once, under the kind of its first refusal. Output refusals are passed over
    // before their path enters `seen`, so a file refused under the same path still counts.
    if (r.kind == RefusalKind::kOutput || !seen.insert(r.path).second) continue;
    for (size_t k = 0; k < sizeof kKinds / sizeof kKinds[0]; ++k)
      if (kKinds[k].kind == r.kind) {
        ++count[k];
        if (kKinds[k].dos_names_mend) ++mended;
      }
    ++files;
  }
  // Also the result when only the output was refused.
  if (files == 0) return "";
  std::string kinds;
  for (size_t k = 0; k < sizeof kKinds / sizeof kKinds[0]; ++k)
    if (count[k] > 0)
      kinds += (kinds.empty() ? "" : ", ") + counted(count[k], kKinds[k].one, kKinds[k].many);
  std::string line =
      "nothing written: " + counted(files, "file", "files") + " refused (" + kinds + ")";
  // Two files without a dot and one directory give `files` 3 and `mended` 2: "3 files refused (2
  // without a dot, 1 directory without -r)", then the hint for "the 2 refused for their names".
  // With `mended` 0 no hint is added.
  if (mended == files)
    line += files == 1 ? "; --dos-names gives it a DOS name" : "; --dos-names gives them DOS names";
  else if (mended == 1)
    line += "; --dos-names gives a DOS name to the one refused for its name";
  else if (mended > 0)
    line += "; --dos-names gives DOS names to the " + std::to_string(mended) +
            " refused for their names";
  return line;
}
