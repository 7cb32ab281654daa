// A run made ready: its console and settings, and how the decoders' file
// entries reach its files (the FileEnv built on its temporaries, cleanup,
// descriptors and buffers).
#pragma once

#include "common/console.h"
#include "sfx/run_context.h"

// A fresh run with `console`; both settings 1, the counter at 0.
void run_context_init(RunContext* run, const Console& console);
