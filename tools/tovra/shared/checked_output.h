// Standard output as what a command delivers (a listing, a test's lines): a
// write that failed there is never followed by a status of success.
#pragma once

#include <stdio.h>

#include <string>

class CheckedOutput {
 public:
  explicit CheckedOutput(FILE* out) : out_(out) {}
  // Whether a write has failed; the first failure's reason is kept. Cheap
  // enough to ask after every line, so that a walk can end early.
  bool failed();
  // Flushes. After a failure, now or before: "tovra COMMAND: standard
  // output: REASON" on standard error and status 1; otherwise `code`.
  int finish(const std::string& command, int code);

 private:
  FILE* out_;
  int error_ = 0;
};
