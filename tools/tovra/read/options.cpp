#include "tovra/read/options.h"

CLI::App* add_archive_command(CLI::App& app, const char* name, const char* help,
                              std::string* file) {
  CLI::App* cmd = app.add_subcommand(name, help);
  cmd->add_option("FILE", *file, "A self-extracting file or an archive (- for standard input)")
      ->required();
  return cmd;
}
