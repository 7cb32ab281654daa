/*
 * Readies a run for the decoders: clears it, stores the console, sets both settings to 1 and fills
 * the table of callbacks through which files are opened, named, created and removed. Each callback
 * gets the run back as an untyped owner pointer and forwards to the driver function that does the
 * work.
 */
#include "driver/run_context.h"

#include <string.h>

#include "driver/cleanup.h"
#include "driver/temp_names.h"

namespace {

FILE* env_open_destination(void* owner, const char* path) {
  return open_destination(static_cast<RunContext*>(owner), path);
}
bool env_take_temp_name(void* owner, char name[kTempNameSize]) {
  return take_temp_name(static_cast<RunContext*>(owner), name);
}
bool env_create_temp_file(void* owner, char name[kTempNameSize]) {
  return create_temp_file(static_cast<RunContext*>(owner), name);
}
void env_remove_temp(void* owner, const char* name) {
  cleanup_remove_temp(static_cast<RunContext*>(owner), name);
}
void env_write_failed(void* owner, const char* path, int error) {
  note_write_failure(static_cast<RunContext*>(owner), path, error);
}

}  // namespace

void run_context_init(RunContext* run, const Console& console) {
  memset(run, 0, sizeof *run);
  run->console = console;
  reset_options(run);
  // The table points into the run itself, so the run must stay at this address once set up.
  run->file_env = FileEnv{&run->console,       env_open_destination, env_take_temp_name,
                          env_create_temp_file, env_remove_temp,      env_write_failed,
                          run};
}

void reset_options(RunContext* run) {
  run->settings.prompts_enabled = 1;
  run->settings.delete_on_mismatch = 1;
}
