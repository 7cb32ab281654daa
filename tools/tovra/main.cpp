// tovra: the companion command line of the self-extracting archive system.
#include "tovra/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"tovra - make self-extracting TOVRA archives and work with their streams"};
  app.require_subcommand(1);
  add_pack_command(app);
  add_decode_command(app);
  add_encode_command(app);
  add_archive_commands(app);
  CLI11_PARSE(app, argc, argv);
  return app.get_subcommands().empty() ? 1 : 0;
}
