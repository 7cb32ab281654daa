// Refusing one system call to a child process, as a kernel or file system
// that lacks it would: for tests of the ways round a missing call.
#pragma once

// Installs a filter in the calling process (inherited across exec) under
// which system call `number` fails with `error` and every other call runs as
// usual. False when the filter cannot be installed here.
bool refuse_system_call(long number, int error);

// Whether refuse_system_call works on this machine (tried in a child).
bool system_call_filters_work();
