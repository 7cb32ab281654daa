// Temporary file names: "<n>.tmp" in the current directory, from a counter that
// lives for the whole process.
#pragma once

#include <stdint.h>

#include "sfx/run_context.h"

constexpr int32_t kTempNameCycle = 1000000;

// Next name from the counter, in the run's one shared buffer that the next
// call overwrites: copy it at once.
char* make_temp_name(RunContext* run);

// A name that this run may use: the next one from make_temp_name whose entry
// does not exist and that is not the output name being extracted. Returns false
// after a full cycle of names without one.
bool take_temp_name(RunContext* run, char out[kTempNameSize]);

// Creates a temporary file exclusively under the name in `name` and registers it
// for removal; a name whose entry exists is skipped for the next free one (and
// `name` is updated). Returns false when the file cannot be created.
bool create_temp_file(RunContext* run, char name[kTempNameSize]);

// create_temp_file, the file then opened for writing as fopen "wb" would
// open it: its descriptor (appending), or -1 when either fails (the file, if
// created, stays registered). `by_name` tells whether every open of the file
// by its name, for reading or writing, would succeed; the descriptor may then
// stand for them.
int open_new_temp(RunContext* run, char name[kTempNameSize], bool* by_name);

// Renames the temporary file `from` that the run holds to the name in `to`,
// or, when an entry of that name exists, to the next free one (`to` updated);
// the registry follows it. Never replaces an entry. False when the rename
// fails otherwise or no name is free (`from` is then left as it is).
bool move_temp_to_free_name(RunContext* run, const char* from, char to[kTempNameSize]);

// The output name of the member being extracted: temporary names skip it.
void set_reserved_output_name(RunContext* run, const char* name);
