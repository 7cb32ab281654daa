/*
 * Words the notes about the program in front, as text for the caller: `target_notes` judges the
 * plan's output and member names for a built-in Windows program, `stub_note` describes a given
 * stub from its bytes. Neither refuses anything.
 */
#include "tovra/pack/program_notes.h"

#include "common/windows_names.h"
#include "tovra/pack/names.h"
#include "tovra/shared/front_part.h"
#include "tovra/shared/names.h"

namespace {

// Folds ASCII capitals only, on a copy of the last four bytes: SETUP.EXE passes.
bool ends_in_exe(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".exe";
}

}  // namespace

std::vector<std::string> target_notes(const PackPlan& plan) {
  std::vector<std::string> notes;
  // A given stub, a bare archive or the host's own program gets no notes. The null test must come
  // before `name` is read.
  if (!plan.stub.empty() || plan.archive_only || plan.program == nullptr ||
      !is_windows_target(plan.program->name))
    return notes;
  const std::string target = plan.program->name;
  if (plan.output != "-" && !ends_in_exe(plan.output))
    notes.push_back(display_path(plan.output) + ": does not end in .exe, which Windows needs to " +
                    "run it as a program");
  for (size_t i = 0; i < plan.members.size(); ++i) {
    // The stored name counts, not the file's own, so the names must be settled before this runs.
    std::string stored = plan.members.stored_name(i);
    if (is_windows_device_name(stored.c_str()))
      notes.push_back(display_path(plan.members.path(i)) + ": extracts as " + shown_name(stored) +
                      ", a device name on Windows: the program for " + target +
                      " cannot extract it there");
  }
  return notes;
}

std::string stub_note(const std::string& stub, const ByteSource* source) {
  FrontPart front = identify_front_part(source, source->size);
  std::string note = display_path(stub) + ": " + describe_front_part(front);
  if (front.kind != FrontKind::kElf && front.kind != FrontKind::kPe)
    note += ", neither an ELF nor a PE program; put in front as it is";
  return note;
}
