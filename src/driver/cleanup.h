// The files a run creates, known in one place, so that every way out of the
// run (the normal end, the two fatal stops, an ending signal) removes them and
// nothing else.
#pragma once

#include <stdio.h>

// Longest path the registry keeps.
constexpr int kCleanupPathSize = 4096;

// A temporary file that this run has created: removed on every way out.
// Returns false when the registry is full (the caller then removes the file
// itself and fails).
bool cleanup_track_temp(const char* path);
// The temporary file is gone (removed, or renamed away by its owner).
void cleanup_forget_temp(const char* path);
// The temporary file was renamed: the registry follows it.
void cleanup_rename_temp(const char* from, const char* to);
// Removes a temporary file that this run holds and forgets it; a path the run
// does not hold is left alone.
void cleanup_remove_temp(const char* path);
// True when the path names a temporary file that this run holds.
bool cleanup_is_temp(const char* path);
// Removes every temporary file that the run still holds.
void cleanup_remove_temps();

// The output being produced now (a member file, a decoded destination). It is
// removed by a fatal stop only once this run has created or emptied it.
void cleanup_watch_output(const char* path);
// Whether the watched output has been created or emptied since it was watched.
bool cleanup_output_written();
void cleanup_end_output();
// Creates or empties a decoder's destination ("wb"), noting it when it is the
// watched output.
FILE* open_destination(const char* path);
// Notes that `path` was created or emptied by this run.
void cleanup_note_written(const char* path);

// The one exit path of the two fatal stops: standard output flushed, the
// terminal restored, the temporaries and the output being written removed,
// exit status 1.
[[noreturn]] void end_run_with_failure();
// The same removals from a signal handler (no stdio).
void cleanup_remove_from_signal();
