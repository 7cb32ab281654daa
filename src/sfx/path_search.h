// Finding a program by the name it was started under, in the directories of
// PATH, as a shell finds it: for a system where the running executable
// cannot be asked for its own path.
#pragma once

#include <stddef.h>

// The directories searched when PATH is not set, as the C library's execvp
// searches them.
constexpr const char* kDefaultSearchPath = "/usr/local/bin:/bin:/usr/bin";

// For a `name` without a slash: the first "<directory>/<name>" over the
// colon-separated `search_path` (an empty directory is the current one; null:
// kDefaultSearchPath) that is a regular file the process may execute, into
// `out` (`size` bytes, NUL included). False, `out` then the empty text, for
// an empty name, a name with a slash (it is a path already), or when no
// directory holds such a file; a directory whose path would not fit is
// passed over.
bool find_in_search_path(const char* name, const char* search_path, char* out, size_t size);
