// The files a run creates, known in one place, so that every way out of the
// run (the normal end, the two fatal stops, an ending signal) removes them and
// nothing else, and puts back an entry of the user's that a member's output
// had moved aside.
#pragma once

#include <stdio.h>

#include "sfx/run_context.h"

// A temporary file that this run has created: removed on every way out.
// Returns false when the registry is full (the caller then removes the file
// itself and fails).
bool cleanup_track_temp(RunContext* run, const char* path);
// The temporary file was renamed: the registry follows it.
void cleanup_rename_temp(RunContext* run, const char* from, const char* to);
// Removes a temporary file that this run holds and forgets it; a path the run
// does not hold is left alone.
void cleanup_remove_temp(RunContext* run, const char* path);
// True when the path names a temporary file that this run holds.
bool cleanup_is_temp(const RunContext* run, const char* path);
// Removes every temporary file that the run still holds.
void cleanup_remove_temps(RunContext* run);

// The member output about to be produced. Opening it through open_destination
// moves an entry of the user's aside first.
void cleanup_watch_output(RunContext* run, const char* path);
// Creates the watched output at once where no entry stands at its name
// (exclusively, without following links): true, the file then held for the
// next open_destination of its path. False, nothing created, when an entry
// stands there or the create fails otherwise; the member then goes the usual
// way (open_destination moves an entry of the user's aside).
bool cleanup_create_output(RunContext* run);
// The output created ahead that no writer has opened: removed, as if it had
// never been made.
void cleanup_drop_unopened_output(RunContext* run);
// Whether this run has created the watched output since it was watched.
bool cleanup_output_written(const RunContext* run);
// The member is done with its output. Succeeded: the output stays and the
// entry moved aside is deleted. Failed: the output that this run created is
// removed and the entry moved aside is put back as it was. Nothing is watched
// afterwards.
void cleanup_finish_output(RunContext* run, bool succeeded);

// Opens a file for writing; a descriptor, or -1 (errno set) when it cannot be
// opened, nothing having moved then. The watched output is never opened
// through an entry that stands at its name: a regular file or a symbolic link
// there is renamed aside to a hidden name in the same directory (never one of
// the temporary names), then the output is created exclusively, without
// following links. Anything else at the name (a directory, a FIFO, a device,
// the program's own file) stays, and the open fails. An output created ahead
// (cleanup_create_output) is handed over as it is. Any other path (a
// temporary of the run) is created or emptied, as fopen "wb" does.
int open_destination(RunContext* run, const char* path);

// A rename that never replaces what stands at `to` (false, errno EEXIST then).
bool rename_no_replace(const char* from, const char* to);

// A write, flush or close of `path` failed with `error` (0, a failure that
// set no errno, counts as an I/O error): the first such failure is kept for
// the walk to report.
void note_write_failure(RunContext* run, const char* path, int error);
// Forgets the kept failure, before the next member or decode.
void clear_write_failure(RunContext* run);
// Prints "Error: Can't write <path>: <reason>" for the kept failure; false
// when there is none.
bool report_write_failure(RunContext* run);

// The same removals from a signal handler (no stdio).
void cleanup_remove_from_signal(RunContext* run);
