// Refusing system calls to a child process, as a kernel, a file system or a
// machine that lacks them would: for tests of the ways round a missing call.
#pragma once

#include <stddef.h>

// The most calls one filter refuses.
constexpr size_t kMaxRefusedCalls = 8;

// Installs a filter in the calling process (inherited across exec) under
// which each of the `count` system calls `numbers` fails with `error` and
// every other call runs as usual. Allocates nothing, so that a child may call
// it between fork and exec. False when the filter cannot be installed here.
bool refuse_system_calls(const long* numbers, size_t count, int error);

// Whether refuse_system_calls works on this machine (tried in a child).
bool system_call_filters_work();
