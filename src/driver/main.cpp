// tovra-sfx: the program at the front of every self-extracting file.
#include "driver/cleanup.h"
#include "driver/console.h"
#include "driver/platform.h"
#include "driver/run.h"

int main(int argc, char** argv) {
  install_signal_handlers();
  print_banner();
  char self[kCleanupPathSize];
  own_executable_path(argc > 0 ? argv[0] : nullptr, self, sizeof self);
  int status = run_sfx(self);
  console_flush();
  return status;
}
