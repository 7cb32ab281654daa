/*
 * Builds the text `pack` shows about a run: the note on permissions and dates, and the closing
 * line. Nothing is printed here; both functions return strings for the caller to show. The note
 * passes each member's mode through what_is_lost and chooses its wording by how many come back
 * non-empty. The closing line adds up the input sizes from the plan but takes the output sizes
 * from PackWritten, so a successful write must have filled that first.
 */
#include "tovra/pack/report.h"

#include <stdio.h>
#include <sys/stat.h>

#include "tovra/shared/names.h"
#include "tovra/shared/progress.h"

namespace {

constexpr const char kLost[] =
    "but the format keeps no permissions and no dates: it extracts with default permissions, "
    "dated when it is extracted";
constexpr const char kLostMany[] =
    "but the format keeps no permissions and no dates: they extract with default permissions, "
    "dated when they are extracted";

std::string octal_mode(mode_t mode) {
  char text[8];
  snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// What a file's mode holds that extraction does not give back; empty for a
// plain readable file.
std::string what_is_lost(mode_t mode) {
  bool executable = (mode & 0111) != 0;
  // Private means that others may not read the file: 0640 and 0600 count, 0644 does not.
  bool is_private = (mode & S_IROTH) == 0;
  if (!executable && !is_private) return "";
  std::string what = executable && is_private ? "executable and private"
                     : executable             ? "executable"
                                              : "private";
  return what + " (" + octal_mode(mode) + ")";
}

// `whole` must not be zero. The result can pass 100%, since the body also holds the members'
// records: 150 of 100 gives "150%".
std::string percent(uint64_t part, uint64_t whole) {
  char text[16];
  snprintf(text, sizeof text, "%.0f%%",
           100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

}  // namespace

std::vector<std::string> permission_note(const MemberList& members, bool verbose) {
  std::vector<std::string> lines;
  size_t count = 0;
  size_t first = 0;
  for (size_t i = 0; i < members.size(); ++i) {
    std::string lost = what_is_lost(members.mode(i));
    if (lost.empty()) continue;
    if (++count == 1) first = i;
    if (verbose) lines.push_back(display_path(members.path(i)) + ": " + lost);
  }
  if (count == 0) return {};
  // A single file gets one complete line, and with `verbose` the line already collected is
  // dropped, so the file is not named twice.
  if (count == 1)
    return {display_path(members.path(first)) + ": " + what_is_lost(members.mode(first)) + ", " +
            kLost};
  lines.push_back(std::to_string(count) + " files are executable or private, " + kLostMany +
                  (verbose ? "" : " (-v lists them)"));
  return lines;
}

std::string closing_line(const PackPlan& plan, const PackWritten& written) {
  uint64_t total = 0;
  for (size_t i = 0; i < plan.members.size(); ++i)
    total += static_cast<uint64_t>(plan.members.file_size(i));
  size_t n = plan.members.size();
  std::string line =
      "wrote " + (plan.output == "-" ? "standard output" : display_path(plan.output)) + ": " +
      std::to_string(n) + (n == 1 ? " member in " : " members in ") +
      human_size(static_cast<uint64_t>(written.archive)) + " (files " + human_size(total);
  // Empty files alone add up to 0, which percent cannot divide by.
  if (total > 0) line += ", compressed to " + percent(static_cast<uint64_t>(written.body), total);
  line += "), ";
  if (plan.archive_only) return line + "an archive alone";
  if (!plan.stub.empty()) return line + "the program " + display_path(plan.stub) + " in front";
  return line + (plan.program != nullptr ? plan.program : &host_program())->name;
}
