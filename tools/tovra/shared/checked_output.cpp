#include "tovra/shared/checked_output.h"

#include <errno.h>

#include "tovra/shared/errors.h"

bool CheckedOutput::failed() {
  // Asked right after the writes, errno still holds the failed write's reason.
  if (error_ == 0 && ferror(out_)) error_ = errno != 0 ? errno : EIO;
  return error_ != 0;
}

int CheckedOutput::finish(const std::string& command, int code) {
  failed();
  if (fflush(out_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
  if (error_ == 0) return code;
  cli_error(command, "standard output: " + error_text(error_));
  return kExitFailed;
}
