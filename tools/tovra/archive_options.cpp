// The options of `list`, `test`, `extract` and `info`.
#include <unistd.h>

#include <memory>

#include "tovra/archive_commands.h"
#include "tovra/commands.h"

// Zero means that no number was asked for. With 8 processors online, 0 gives 8 and 3 gives 3;
// sysconf returns -1 when it cannot tell, which becomes 1, so the result is at least 1.
unsigned thread_count(unsigned requested) {
  if (requested > 0) return requested;
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

// The value is written through `jobs` during parsing, so the target must outlive the parse.
// PositiveNumber refuses an explicit 0, which leaves 0 to mean that the option was not given.
CLI::Option* add_jobs_option(CLI::App* command, unsigned* jobs) {
  return command
      ->add_option("-j,--jobs", *jobs, "Members worked on at once (default: one per processor)")
      ->check(CLI::PositiveNumber);
}

namespace {

// CLI11 keeps a reference to *file and fills it while parsing; the callers therefore pass a string
// owned by a shared pointer that their callback holds.
CLI::App* archive_command(CLI::App& app, const char* name, const char* help, std::string* file) {
  CLI::App* cmd = app.add_subcommand(name, help);
  cmd->add_option("FILE", *file, "A self-extracting file or an archive (- for standard input)")
      ->required();
  return cmd;
}

}  // namespace

// Parsing does not run the command. The callback stores a closure in *chosen for the caller to run
// afterwards; the outer lambda keeps the options alive during parsing, and the inner one holds its
// own share until the run. The other commands below follow the same scheme.
void add_list_command(CLI::App& app, Command* chosen) {
  auto o = std::make_shared<ListOptions>();
  CLI::App* cmd = archive_command(app, "list", "List the members of an archive", &o->file);
  cmd->add_flag("-v,--verbose", o->verbose,
                "Also the checksums, their test flags and the members the self-extractor passes "
                "over");
  cmd->add_flag("-1", o->names_only, "Names only, one per line");
  cmd->add_flag("-0", o->nul, "Names only, each ended by a NUL byte (raw, for xargs -0)");
  auto* json = cmd->add_flag("--json", o->json, "One JSON document");
  // The `needs` link makes --test without --json a parse error, so run_list does not get that pair
  // from the command line.
  cmd->add_flag("--test", o->test, "With --json: each member's verdict and decoded size")
      ->needs(json);
  add_jobs_option(cmd, &o->jobs);
  cmd->callback([o, chosen] { *chosen = [o] { return run_list(*o, stdout); }; });
}

void add_test_command(CLI::App& app, Command* chosen) {
  auto o = std::make_shared<TestOptions>();
  CLI::App* cmd = archive_command(
      app, "test", "Decode and verify every member, writing nothing anywhere", &o->file);
  cmd->add_option("PATTERN", o->patterns, "Members to test (shell patterns; default: all)");
  cmd->add_flag("-q,--quiet", o->quiet, "Only failures and the summary; no progress");
  add_jobs_option(cmd, &o->jobs);
  cmd->callback([o, chosen] { *chosen = [o] { return run_test(*o, stdout); }; });
}

void add_extract_command(CLI::App& app, Command* chosen) {
  auto o = std::make_shared<ExtractOptions>();
  CLI::App* cmd = archive_command(app, "extract", "Extract members into a directory", &o->file);
  cmd->add_option("PATTERN", o->patterns, "Members to extract (shell patterns; default: all)");
  cmd->add_option("-d,-C,--directory", o->directory,
                  "Directory to extract into, created if missing (default: .)");
  // Both flags write the same enum, so they use callbacks instead of a bool each. With neither
  // given the value stays kAsk, and `excludes` turns giving both into a parse error instead of
  // letting the last one win.
  auto* always = cmd->add_flag_callback(
      "-o,--overwrite", [o] { o->overwrite = Overwrite::kAlways; },
      "Overwrite existing files without asking");
  auto* never = cmd->add_flag_callback(
      "-n,--no-overwrite", [o] { o->overwrite = Overwrite::kNever; },
      "Never overwrite existing files");
  always->excludes(never);
  // A vector option would otherwise swallow the arguments after it. With one value per -x, in `-x
  // '*.TXT' FILE` the second word is still the archive; further exclusions repeat the option.
  cmd->add_option("-x,--exclude", o->excludes, "Members not to extract (shell patterns)")
      ->allow_extra_args(false);
  cmd->add_flag("-c,--stdout", o->to_stdout,
                "Write the members' contents to standard output, nothing else on it");
  cmd->add_flag("-q,--quiet", o->quiet, "Only errors; no progress");
  // The IsMember check runs before this function, so the final branch is reached just for "raw".
  // Without the option the field keeps kAuto.
  cmd->add_option_function<std::string>(
         "--names",
         [o](const std::string& v) {
           o->names = v == "utf8"    ? NameEncoding::kUtf8
                      : v == "cp437" ? NameEncoding::kCp437
                                     : NameEncoding::kRaw;
         },
         "How names are decoded: utf8, cp437 or raw (default: UTF-8 when valid, else code page "
         "437)")
      ->check(CLI::IsMember({"utf8", "cp437", "raw"}));
  cmd->add_flag("--lowercase", o->lowercase, "All-capital DOS names in lower case");
  cmd->add_flag("--force", o->force,
                "When the body checksum fails, also extract members without checksums of their "
                "own");
  add_jobs_option(cmd, &o->jobs);
  cmd->callback([o, chosen] { *chosen = [o] { return run_extract(*o, stdout); }; });
}

// A single string is the whole of this command's options, so it is shared directly without a
// struct.
void add_info_command(CLI::App& app, Command* chosen) {
  auto file = std::make_shared<std::string>();
  CLI::App* cmd = archive_command(
      app, "info", "Show the layout of a file: front part, header fields, body", file.get());
  cmd->callback([file, chosen] { *chosen = [file] { return run_info(*file, stdout); }; });
}
