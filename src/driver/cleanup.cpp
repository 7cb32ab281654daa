#include "driver/cleanup.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "driver/console.h"
#include "driver/platform.h"

namespace {

// A run holds at most a few temporaries at once (library, body, member, one
// for an ANALYZE member); the room left over is slack.
constexpr int kMaxTemps = 8;

struct Entry {
  volatile bool used;
  char path[kCleanupPathSize];
};

Entry temps[kMaxTemps];
Entry output;
volatile bool output_written = false;

bool copy_path(char* to, const char* from) {
  size_t n = strlen(from);
  if (n >= static_cast<size_t>(kCleanupPathSize)) return false;
  memcpy(to, from, n + 1);
  return true;
}

Entry* find_temp(const char* path) {
  for (Entry& e : temps)
    if (e.used && strcmp(e.path, path) == 0) return &e;
  return nullptr;
}

}  // namespace

bool cleanup_track_temp(const char* path) {
  for (Entry& e : temps) {
    if (!e.used) {
      if (!copy_path(e.path, path)) return false;
      e.used = true;
      return true;
    }
  }
  return false;
}

void cleanup_forget_temp(const char* path) {
  Entry* e = find_temp(path);
  if (e != nullptr) e->used = false;
}

void cleanup_rename_temp(const char* from, const char* to) {
  Entry* e = find_temp(from);
  if (e == nullptr) return;
  e->used = false;
  if (copy_path(e->path, to)) e->used = true;
}

void cleanup_remove_temp(const char* path) {
  Entry* e = find_temp(path);
  if (e == nullptr) return;
  remove(e->path);
  e->used = false;
}

bool cleanup_is_temp(const char* path) { return find_temp(path) != nullptr; }

void cleanup_remove_temps() {
  for (Entry& e : temps) {
    if (e.used) {
      remove(e.path);
      e.used = false;
    }
  }
}

void cleanup_watch_output(const char* path) {
  output_written = false;
  output.used = copy_path(output.path, path);
}

bool cleanup_output_written() { return output.used && output_written; }

void cleanup_end_output() {
  output.used = false;
  output_written = false;
}

void cleanup_note_written(const char* path) {
  if (output.used && strcmp(output.path, path) == 0) output_written = true;
}

FILE* open_destination(const char* path) {
  FILE* file = fopen(path, "wb");
  if (file != nullptr) cleanup_note_written(path);
  return file;
}

void end_run_with_failure() {
  console_flush();
  restore_terminal();
  cleanup_remove_temps();
  if (cleanup_output_written()) remove(output.path);
  cleanup_end_output();
  exit(1);
}

void cleanup_remove_from_signal() {
  for (Entry& e : temps)
    if (e.used) unlink(e.path);
  if (output.used && output_written) unlink(output.path);
}
