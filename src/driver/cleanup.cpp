/*
 * Records the paths of a run's temporary files and of the one output being produced in fixed slots
 * of the RunContext, and removes them when the run ends early. An entry counts only while `used`
 * is set. The output needs `output_written` too, so a file that stood there before and was not yet
 * touched survives a stop. Paths are matched as exact strings, so callers must spell a path the
 * same way each time.
 */
#include "driver/cleanup.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "driver/platform.h"

namespace {

// Refuses a path that does not fit with its NUL and leaves `to` as it was; a shortened path could
// name another file.
bool copy_path(char* to, const char* from) {
  size_t n = strlen(from);
  if (n >= static_cast<size_t>(kCleanupPathSize)) return false;
  memcpy(to, from, n + 1);
  return true;
}

CleanupEntry* find_temp(RunContext* run, const char* path) {
  for (CleanupEntry& e : run->cleanup.temps)
    if (e.used && strcmp(e.path, path) == 0) return &e;
  return nullptr;
}

}  // namespace

bool cleanup_track_temp(RunContext* run, const char* path) {
  for (CleanupEntry& e : run->cleanup.temps) {
    if (!e.used) {
      if (!copy_path(e.path, path)) return false;
      e.used = true;
      return true;
    }
  }
  return false;
}

void cleanup_forget_temp(RunContext* run, const char* path) {
  CleanupEntry* e = find_temp(run, path);
  if (e != nullptr) e->used = false;
}

void cleanup_rename_temp(RunContext* run, const char* from, const char* to) {
  CleanupEntry* e = find_temp(run, from);
  if (e == nullptr) return;
  // Cleared while the path is rewritten, so a signal in between does not unlink a half-copied
  // name. If the new path is too long, the entry stays free and the file is no longer held.
  e->used = false;
  if (copy_path(e->path, to)) e->used = true;
}

void cleanup_remove_temp(RunContext* run, const char* path) {
  CleanupEntry* e = find_temp(run, path);
  if (e == nullptr) return;
  remove(e->path);
  e->used = false;
}

bool cleanup_is_temp(const RunContext* run, const char* path) {
  return find_temp(const_cast<RunContext*>(run), path) != nullptr;
}

void cleanup_remove_temps(RunContext* run) {
  for (CleanupEntry& e : run->cleanup.temps) {
    if (e.used) {
      remove(e.path);
      e.used = false;
    }
  }
}

void cleanup_watch_output(RunContext* run, const char* path) {
  // Cleared first, so the mark of the previous output never applies to the new path.
  run->cleanup.output_written = false;
  run->cleanup.output.used = copy_path(run->cleanup.output.path, path);
}

bool cleanup_output_written(const RunContext* run) {
  return run->cleanup.output.used && run->cleanup.output_written;
}

void cleanup_end_output(RunContext* run) {
  run->cleanup.output.used = false;
  run->cleanup.output_written = false;
}

void cleanup_note_written(RunContext* run, const char* path) {
  if (run->cleanup.output.used && strcmp(run->cleanup.output.path, path) == 0)
    run->cleanup.output_written = true;
}

FILE* open_destination(RunContext* run, const char* path) {
  FILE* file = fopen(path, "wb");
  // Noted only after the open succeeded, since a failed one leaves whatever stands there to its
  // owner.
  if (file != nullptr) cleanup_note_written(run, path);
  return file;
}

void note_write_failure(RunContext* run, const char* path, int error) {
  WriteFailure* f = &run->write_failure;
  // Later failures are often only consequences of the first.
  if (f->failed) return;
  f->failed = true;
  f->error = error;
  copy_path(f->path, path);
}

void end_run_with_failure(RunContext* run) {
  console_flush(&run->console);
  restore_terminal();
  cleanup_remove_temps(run);
  // Asked before cleanup_end_output, which clears both marks.
  if (cleanup_output_written(run)) remove(run->cleanup.output.path);
  cleanup_end_output(run);
  exit(1);
}

// Leaves the marks as they are and calls only strictly needed unlink(2), which a signal handler
// may use.
void cleanup_remove_from_signal(RunContext* run) {
  for (CleanupEntry& e : run->cleanup.temps)
    if (e.used) unlink(e.path);
  if (run->cleanup.output.used && run->cleanup.output_written) unlink(run->cleanup.output.path);
}
