/*
 * Ends a failed run with status 1; exit skips the hold's destructor, so signals stay held off.
 */
#include "sfx/fatal_stop.h"

#include <stdlib.h>

#include "sfx/cleanup.h"
#include "sfx/platform.h"
#include "sfx/signal_hold.h"

void end_run_with_failure(RunContext* run) {
  SignalHold hold;
  console_flush(&run->console);
  restore_terminal();
  cleanup_remove_temps(run);
  cleanup_finish_output(run, false);
  exit(1);
}
