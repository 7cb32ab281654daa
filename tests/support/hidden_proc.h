// A child process that cannot read /proc: for the program's way of finding
// its own file where /proc is not mounted.
#pragma once

#include <string>

// Hides /proc from the calling process and what it executes: a mount
// namespace of its own (inside a user namespace of its own when it is not
// root) with an empty file system mounted over /proc. Allocates nothing, so
// that a child may call it between fork and exec. False when a step failed;
// `step` then names it.
bool hide_proc(const char** step);

// "" when hide_proc works on this machine (tried in a child, which then
// cannot read /proc/self/exe), else why not.
std::string why_proc_cannot_be_hidden();
