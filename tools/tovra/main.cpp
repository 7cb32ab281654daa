// tovra: the companion command line of the self-extracting archive system.
#include <malloc.h>
#include <signal.h>
#include <stdio.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "archive/format.h"
#include "tovra/commands.h"
#include "tovra/shared/completion_words.h"
#include "tovra/shared/errors.h"
#include "tovra/shared/files.h"
#include "tovra/shared/signals.h"
#include "tovra/shared/usage.h"
#include "tovra_version.h"

namespace {

// Set up before anything else: the heap, the standard descriptors, signals.
void prepare_process() {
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
}

// The usage error for a command name that names none.
int no_command(const std::string& in, const std::string& name,
               const std::vector<std::string>& commands) {
  std::string nearest = nearest_command(name, commands);
  return usage_error(in, "no command '" + name + "'" +
                             (nearest.empty() ? "" : "; did you mean '" + nearest + "'?") +
                             " (commands: " + choice_list(commands) + ")");
}

// `tovra help [COMMAND]`.
int show_help(CLI::App& app, const std::string& topic, const std::vector<std::string>& commands) {
  if (topic.empty()) {
    fputs(short_usage(app).c_str(), stdout);
    return kExitOk;
  }
  for (CLI::App* c : app.get_subcommands({}))
    if (c->get_name() == topic) {
      printf("%s", c->help(app.get_name()).c_str());
      return kExitOk;
    }
  return no_command("help", topic, commands);
}

// The command is the first word that is not an option.
std::string first_word(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a.empty() || a[0] != '-') return a;
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  prepare_process();
  CLI::App app{"tovra - make, list, test and extract self-extracting TOVRA archives", "tovra"};
  // Set before the commands are added: each command takes it over.
  app.footer("See 'man tovra' for the whole manual.");
  app.set_version_flag("--version", std::string("tovra ") + TOVRA_VERSION +
                                        " (writes format version " +
                                        std::to_string(kArchiveVersion) + ")");
  app.require_subcommand(0, 1);
  bool completion = false;
  app.add_flag("--completion-words", completion)->group("");  // for the build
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

  std::vector<std::string> commands;
  for (CLI::App* command : app.get_subcommands({})) commands.push_back(command->get_name());
  const std::vector<std::string> args =
      split_empty_values(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  std::string command = first_word(args);
  if (args.empty()) {
    fputs(short_usage(app).c_str(), stderr);
    return kExitUsage;
  }
  if (!command.empty() && std::find(commands.begin(), commands.end(), command) == commands.end())
    return no_command("", command, commands);
  try {
    // The parser takes the words last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::Success& e) {
    // --help and --version.
    return app.exit(e) == 0 ? kExitOk : kExitUsage;
  } catch (const CLI::ParseError& e) {
    return usage_error(command, usage_problem(e, args));
  }
  if (completion) {
    fputs(completion_words(app).c_str(), stdout);
    return kExitOk;
  }
  if (help->parsed()) return show_help(app, topic, commands);
  if (!chosen) {
    fputs(short_usage(app).c_str(), stderr);
    return kExitUsage;
  }
  try {
    return chosen();
  } catch (const std::bad_alloc&) {
    // The commands bound what they hold; this is the last word on any input.
    for (CLI::App* c : app.get_subcommands()) cli_error(c->get_name(), "out of memory");
    return kExitFailed;
  }
}
