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
  // As unzip takes it: every argument after -x up to the next option (or --)
  // is a pattern to exclude; FILE and the patterns to include come first.
  return command
      ->add_option("-x,--exclude", *excludes,
                   std::string(help) + ": every argument after -x up to the next option")
      ->type_name("PATTERN")
      ->expected(1, CLI::detail::expected_max_vector_size)
      ->allow_extra_args(true);
}
