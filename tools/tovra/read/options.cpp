#include "tovra/read/options.h"

CLI::App* add_archive_command(CLI::App& app, const char* name, const char* help,
                              std::string* file) {
  CLI::App* cmd = app.add_subcommand(name, help);
  cmd->add_option("FILE", *file, "A self-extracting file or an archive (- for standard input)")
      ->required();
  return cmd;
}

CLI::Option* add_exclude_option(CLI::App* command, std::vector<std::string>* excludes,
                                const char* help) {
  return command->add_option("-x,--exclude", *excludes, help)->allow_extra_args(false);
}
