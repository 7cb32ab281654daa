// Writing the archive of `pack` as a stream: members compressed on several
// threads, each into a spool of its own, and put into the output in member
// order, each record with the sizes and checksums found as its bytes passed.
// Memory stays bounded by the threads' working sets whatever the inputs'
// sizes; the output is the same for any number of threads.
#pragma once

#include <stdint.h>

#include <string>

#include "tovra/pack/plan.h"
#include "tovra/pack/report.h"

// Writes the file; `written` gets its sizes. On a failure prints "tovra pack: FILE:
// reason", leaves nothing at the output (an old file there stays as it was)
// and returns false.
bool write_pack(const PackPlan& plan, PackWritten* written);
