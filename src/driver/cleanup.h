// The files a run creates, known in one place, so that every way out of the
// run (the normal end, the two fatal stops, an ending signal) removes them and
// nothing else.
#pragma once

#include <stdio.h>

#include "driver/run_context.h"

// A temporary file that this run has created: removed on every way out.
// Returns false when the registry is full (the caller then removes the file
// itself and fails).
bool cleanup_track_temp(RunContext* run, const char* path);
// The temporary file is gone (removed, or renamed away by its owner).
void cleanup_forget_temp(RunContext* run, const char* path);
// The temporary file was renamed: the registry follows it.
void cleanup_rename_temp(RunContext* run, const char* from, const char* to);
// Removes a temporary file that this run holds and forgets it; a path the run
// does not hold is left alone.
void cleanup_remove_temp(RunContext* run, const char* path);
// True when the path names a temporary file that this run holds.
bool cleanup_is_temp(const RunContext* run, const char* path);
// Removes every temporary file that the run still holds.
void cleanup_remove_temps(RunContext* run);

// The output being produced now (a member file, a decoded destination). It is
// removed by a fatal stop only once this run has created or emptied it.
void cleanup_watch_output(RunContext* run, const char* path);
// Whether the watched output has been created or emptied since it was watched.
bool cleanup_output_written(const RunContext* run);
void cleanup_end_output(RunContext* run);
// Notes that `path` was created or emptied by this run.
void cleanup_note_written(RunContext* run, const char* path);
// Creates or empties a decoder's destination ("wb"), noting it when it is the
// watched output.
FILE* open_destination(RunContext* run, const char* path);

// A write, flush or close of `path` failed: the first such failure is kept
// for the walk to report.
void note_write_failure(RunContext* run, const char* path, int error);

// The one exit path of the two fatal stops: standard output flushed, the
// terminal restored, the temporaries and the output being written removed,
// exit status 1.
[[noreturn]] void end_run_with_failure(RunContext* run);
// The same removals from a signal handler (no stdio).
void cleanup_remove_from_signal(RunContext* run);
