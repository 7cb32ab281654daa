// tovra-sfx: the program at the front of every self-extracting file.
#include "sfx/file_env.h"
#include "sfx/platform.h"
#include "sfx/run.h"
#include "sfx/run_context.h"

namespace {

// Static: the run's registry and buffers stay off the stack.
RunContext run;

}  // namespace

int main(int argc, char** argv) {
  // Before any file is opened, so that none of them becomes a standard stream.
  if (!open_standard_descriptors()) return 1;
  run_context_init(&run, program_console());
  install_signal_handlers(&run);
  print_banner(&run);
  char self[kCleanupPathSize];
  own_executable_path(argc > 0 ? argv[0] : nullptr, self, sizeof self);
  int status = run_sfx(&run, self);
  console_flush(&run.console);
  return status;
}
