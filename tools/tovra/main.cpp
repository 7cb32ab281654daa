// tovra: the companion command line of the self-extracting archive system.
#include <malloc.h>
#include <signal.h>
#include <stdio.h>

#include <new>

#include "archive/format.h"
#include "tovra/commands.h"
#include "tovra/shared/errors.h"
#include "tovra/shared/files.h"
#include "tovra/shared/signals.h"
#include "tovra_version.h"

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Members are worked on one after another with the same buffers made and
  // freed each time: the freed heap is kept for the next, rather than given
  // back and faulted in again per member, and only blocks of several MiB are
  // mapped on their own.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
  guard_standard_descriptors();
  install_cli_signal_handlers();
  // A file-size limit then arrives as a failed write, reported like a full disk.
  signal(SIGXFSZ, SIG_IGN);
  current_umask();
  CLI::App app{"tovra - make, list, test and extract self-extracting TOVRA archives"};
  app.set_version_flag("--version", std::string("tovra ") + TOVRA_VERSION +
                                        " (writes format version " +
                                        std::to_string(kArchiveVersion) + ")");
  app.require_subcommand(1);
  Command chosen;
  add_pack_command(app, &chosen);
  add_list_command(app, &chosen);
  add_test_command(app, &chosen);
  add_extract_command(app, &chosen);
  add_info_command(app, &chosen);
  add_codec_commands(app, &chosen);
  CLI::App* help = app.add_subcommand("help", "Show the help of a command");
  std::string topic;
  help->add_option("COMMAND", topic, "The command");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end here too, with status 0; every usage error is 3.
    int code = app.exit(e);
    return code == 0 ? kExitOk : kExitUsage;
  }
  if (help->parsed()) {
    if (topic.empty()) {
      printf("%s", app.help().c_str());
      return kExitOk;
    }
    for (CLI::App* command : app.get_subcommands({}))
      if (command->get_name() == topic) {
        printf("%s", command->help(app.get_name()).c_str());
        return kExitOk;
      }
    cli_error("help", "no command '" + topic + "'");
    return kExitUsage;
  }
  if (!chosen) return kExitUsage;
  try {
    return chosen();
  } catch (const std::bad_alloc&) {
    // The commands bound what they hold; this is the last word on any input.
    for (CLI::App* command : app.get_subcommands()) cli_error(command->get_name(), "out of memory");
    return kExitFailed;
  }
}
