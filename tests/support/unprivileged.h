// Runs a piece of a test as an ordinary user, so that checks of file
// permissions mean the same when the suite runs as root (as in CI).
#pragma once

#include <functional>
#include <string>

// The uid and gid the checks drop to when the suite runs as root.
constexpr unsigned kUnprivilegedId = 65534;

struct Unprivileged {
  bool ran = false;          // `work` ran to its end; `text` is what it returned
  bool cannot_drop = false;  // root, but the privileges could not be dropped
  std::string text;
};

// Not root: `work` runs here. Root: it runs in a child process that has
// dropped every privilege (groups cleared, gid and uid kUnprivilegedId), and
// its text comes back through a pipe. `work` must not use gtest's assertions:
// the caller checks what it returns.
Unprivileged run_unprivileged(const std::function<std::string()>& work);
