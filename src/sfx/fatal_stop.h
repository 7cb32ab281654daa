// The end of a run that a decoder cannot go on from.
#pragma once

#include "sfx/run_context.h"

// The one exit path of the two fatal stops: standard output flushed, the
// terminal restored, the temporaries and the output being written removed,
// an entry moved aside put back, exit status 1.
[[noreturn]] void end_run_with_failure(RunContext* run);
