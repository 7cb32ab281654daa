// `tovra pack`: writes a self-extracting file.
#include "tovra/commands.h"

void add_pack_command(CLI::App& app) {
  app.add_subcommand("pack", "Write a self-extracting file (in progress)");
}
