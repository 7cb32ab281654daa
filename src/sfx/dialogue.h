// The questions of the run: one key press each, with a default.
#pragma once

#include <stdint.h>

#include "sfx/run_context.h"

// Prints "<question> ? [Y/n] : " (or [y/N]), flushes, reads one key and echoes
// "Yes\n" or "No\n" (unflushed). Returns 1 for Yes, 0 for No. With the run's
// prompts_enabled 0 it asks nothing and returns the default.
int16_t ask_yes_no(RunContext* run, const char* question, int16_t default_yes);
