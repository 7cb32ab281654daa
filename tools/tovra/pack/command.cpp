// `tovra pack OUTPUT FILE|DIR...`: a self-extracting file (or, with
// --archive-only, the archive alone) that the program extracts exactly as
// pack says, or a refusal before anything is written.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "methods/best_encoders.h"
#include "methods/method_table.h"
#include "tovra/commands.h"
#include "tovra/pack/inputs.h"
#include "tovra/pack/names.h"
#include "tovra/pack/program_notes.h"
#include "tovra/pack/targets.h"
#include "tovra/pack/writer.h"
#include "tovra/shared/best_option.h"
#include "tovra/shared/errors.h"
#include "tovra/shared/files.h"
#include "tovra/shared/jobs.h"
#include "tovra/shared/method_names.h"
#include "tovra/shared/names.h"
#include "tovra/shared/progress.h"

namespace {

constexpr const char kAutoMethod[] = "auto";

struct PackArgs {
  std::string output;
  std::vector<std::string> files;
  bool recursive = false;
  bool follow = false;
  bool dos_names = false;
  std::string names = "utf8";
  std::string comment;
  std::string comment_file;
  bool comment_raw = false;
  std::string method;
  std::string solid;
  bool best = false;
  std::string stub;
  std::string target;
  bool archive_only = false;
  unsigned jobs = 0;
  bool quiet = false;
};

// The methods tried on each member, in order.
std::vector<int16_t> methods_to_try(MemberMethod method, int16_t forced) {
  switch (method) {
    case MemberMethod::kStored:
      return {};
    case MemberMethod::kDefault:
      return {kMethodSixpack};
    case MemberMethod::kForced:
      return {forced};
    case MemberMethod::kAuto:
      break;
  }
  std::vector<int16_t> all;
  for (const MethodInfo* m : encodable_methods()) all.push_back(m->number);
  return all;
}

// A comment that does not end in a line end gets one, in the form its lines
// already use: the program's first member line begins with a carriage
// return, which would otherwise overwrite the comment's last line.
std::string with_line_end(const std::string& comment) {
  if (comment.empty() || comment.back() == '\n') return comment;
  if (comment.back() == '\r') return comment + "\n";
  return comment + (comment.find("\r\n") != std::string::npos ? "\r\n" : "\n");
}

std::string octal_mode(mode_t mode) {
  char text[8];
  snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// What the format loses of a file that is not a plain readable one.
std::string permission_note(const PackInput& in) {
  bool executable = (in.mode & 0111) != 0;
  bool is_private = (in.mode & S_IROTH) == 0;
  if (!executable && !is_private) return "";
  std::string what = executable && is_private ? "executable and private"
                     : executable             ? "executable"
                                              : "private";
  return display_path(in.path) + ": " + what + " (" + octal_mode(in.mode) +
         "), but the format keeps no permissions and no dates: it extracts with default "
         "permissions, dated when it is extracted";
}

struct Named {
  PackMember member;
  bool rename = false;  // to be given a DOS name (--dos-names)
};

// Settles every member's stored name; the refusals go to `refusals`.
std::vector<Named> name_members(const std::vector<PackInput>& files, const PackArgs& args,
                                std::vector<std::string>* refusals) {
  StoredNames encoding = args.names == "cp437" ? StoredNames::kCp437 : StoredNames::kUtf8;
  std::vector<Named> named;
  std::map<std::string, size_t> owner;  // output name key -> member
  std::set<std::string> taken;
  for (const PackInput& in : files) {
    Named n;
    n.member.input = in;
    std::string shown = display_path(in.path);
    NameVerdict v = stored_name_for(in.file_name, encoding);
    if (!v.problem.empty()) {
      if (args.dos_names)
        n.rename = true;
      else
        refusals->push_back(shown + ": " + v.problem);
      named.push_back(std::move(n));
      continue;
    }
    n.member.stored_name = v.stored;
    std::string key = output_name_key(v.stored);
    auto it = owner.find(key);
    if (it != owner.end()) {
      const PackInput& first = named[it->second].member.input;
      if (args.dos_names)
        n.rename = true;
      else if (named[it->second].member.stored_name == v.stored)
        refusals->push_back(shown + ": extracts as " + shown_name(v.stored) + ", as does " +
                            display_path(first.path) + "; rename one, or use --dos-names");
      else
        refusals->push_back(shown + ": extracts as " + shown_name(v.stored) + ", and " +
                            display_path(first.path) + " as " +
                            shown_name(named[it->second].member.stored_name) +
                            ", one name where case does not count (as on DOS); rename one, or "
                            "use --dos-names");
    } else {
      owner.emplace(key, named.size());
      taken.insert(key);
    }
    named.push_back(std::move(n));
  }
  for (Named& n : named) {
    if (!n.rename) continue;
    n.member.stored_name = dos_name_for(n.member.input.file_name, taken);
    taken.insert(output_name_key(n.member.stored_name));
  }
  return named;
}

// Refusals about the output itself.
void check_output(const std::string& output, const std::vector<PackInput>& files,
                  std::vector<std::string>* refusals) {
  if (output == "-") {
    if (isatty(STDOUT_FILENO))
      refusals->push_back("standard output is a terminal; name a file, or redirect it");
    return;
  }
  struct stat info;
  if (stat(output.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    refusals->push_back(display_path(output) + ": is a directory");
    return;
  }
  for (const PackInput& in : files)
    if (in.device == info.st_dev && in.inode == info.st_ino) {
      refusals->push_back(display_path(output) + ": is one of the files to pack (as " +
                          display_path(in.path) + ")");
      return;
    }
}

int run_pack(const PackArgs& args) {
  // --best asks for the searching encoder of every method named.
  for (const std::string* named : {&args.method, &args.solid}) {
    if (!args.best || named->empty() || *named == kAutoMethod) continue;
    const MethodInfo* m = find_method_by_name(named->c_str());
    if (m != nullptr && find_best_encoder(m->number) != nullptr) continue;
    cli_error("pack", best_rule(*named == "stored"      ? "--method stored"
                                : named == &args.method ? "--method " + *named
                                                        : "--solid " + *named));
    return kExitUsage;
  }
  PackPlan plan;
  plan.best = args.best;
  plan.output = args.output;
  plan.archive_only = args.archive_only;
  plan.stub = args.stub;
  std::string no_program;
  if (!args.target.empty() && !(plan.program = find_program(args.target, &no_program))) {
    cli_error("pack", no_program);
    return kExitUsage;
  }
  plan.quiet = args.quiet;
  plan.threads = thread_count(args.jobs);
  if (!args.solid.empty()) plan.solid_method = find_method_by_name(args.solid.c_str())->number;
  int16_t forced = 0;
  if (args.method.empty()) {
    // A solid body is compressed as a whole: its members are stored unless asked.
    plan.method = plan.solid_method ? MemberMethod::kStored : MemberMethod::kDefault;
  } else if (args.method == kAutoMethod) {
    plan.method = MemberMethod::kAuto;
  } else if (args.method == "stored") {
    plan.method = MemberMethod::kStored;
  } else {
    plan.method = MemberMethod::kForced;
    forced = find_method_by_name(args.method.c_str())->number;
  }
  plan.methods = methods_to_try(plan.method, forced);

  plan.comment = args.comment;
  if (!args.comment_file.empty()) {
    std::vector<uint8_t> text;
    std::string error;
    if (!read_whole_file(args.comment_file, &text, &error)) {
      cli_error("pack", display_path(args.comment_file) + ": " + error);
      return kExitFailed;
    }
    plan.comment.assign(text.begin(), text.end());
  }
  if (!args.comment_raw) plan.comment = with_line_end(plan.comment);

  GatheredInputs found = gather_inputs(args.files, InputWalk{args.recursive, args.follow});
  std::vector<std::string> refusals = found.refusals;
  for (const PackInput& in : found.files)
    if (in.size > kLargestFile)
      refusals.push_back(display_path(in.path) + ": " + human_size(static_cast<uint64_t>(in.size)) +
                         ", but a member must be smaller than 2 GiB (the format's sizes are "
                         "signed 32-bit)");
  check_output(args.output, found.files, &refusals);
  std::vector<Named> named = name_members(found.files, args, &refusals);
  if (refusals.empty() && named.empty())
    refusals.push_back("no files to pack: the directories given hold none");
  if (!refusals.empty()) {
    for (const std::string& r : refusals) cli_error("pack", r);
    return kExitFailed;
  }

  if (!args.quiet) {
    for (const std::string& note : found.notes) cli_error("pack", note);
    // The names list, extract and the program show, where they differ.
    FILE* names_out = args.output == "-" ? stderr : stdout;
    for (const Named& n : named) {
      std::string stored = shown_name(n.member.stored_name);
      if (stored != display_path(n.member.input.file_name))
        fprintf(names_out, "%s -> %s\n", display_path(n.member.input.path).c_str(), stored.c_str());
    }
    fflush(names_out);
    for (const Named& n : named) {
      std::string note = permission_note(n.member.input);
      if (!note.empty()) cli_error("pack", note);
    }
  }
  for (Named& n : named) plan.members.push_back(std::move(n.member));
  if (!args.quiet)
    for (const std::string& note : target_notes(plan)) cli_error("pack", note);
  try {
    return write_pack(plan) ? kExitOk : kExitFailed;
  } catch (const std::bad_alloc&) {
    // Everything written so far is gone with the writer.
    cli_error("pack", display_path(args.output) + ": out of memory; nothing was written");
    return kExitFailed;
  }
}

}  // namespace

void add_pack_command(CLI::App& app, Command* chosen) {
  auto args = std::make_shared<PackArgs>();
  std::vector<std::string> encoders;
  for (const MethodInfo* m : encodable_methods()) encoders.push_back(m->cli_name);
  std::vector<std::string> members = encoders;
  members.insert(members.begin(), "stored");
  members.push_back(kAutoMethod);
  auto list = [](const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : "|") + n;
    return text;
  };

  CLI::App* cmd = app.add_subcommand("pack", "Write a self-extracting file holding FILEs");
  cmd->add_option("OUTPUT", args->output,
                  "The self-extracting file to write (- for standard output)")
      ->required();
  cmd->add_option("FILE", args->files,
                  "Files to put in it, each under the DOS name it extracts as; directories with -r")
      ->required();
  cmd->add_flag("-r,--recursive", args->recursive,
                "Pack the files in each directory given, and in those below it, in sorted order");
  cmd->add_flag("-L,--dereference", args->follow,
                "Follow symbolic links met in directories (they are passed over otherwise)");
  cmd->add_flag("--dos-names", args->dos_names,
                "Give a name the program would not extract as it is a unique DOS 8.3 name "
                "instead of refusing it");
  cmd->add_option("--names", args->names,
                  "How names are stored: utf8 (the default) or cp437 (for DOS readers)")
      ->check(CLI::IsMember({"utf8", "cp437"}));
  auto* text = cmd->add_option("--comment", args->comment,
                               "Comment shown before extraction (a line end is added if missing)");
  cmd->add_option("--comment-file", args->comment_file, "Read the comment from a file")
      ->excludes(text);
  cmd->add_flag("--comment-raw", args->comment_raw, "Store the comment byte for byte");
  cmd->add_option("--method", args->method,
                  "Member method: " + list(members) +
                      " (default: sixpack, or stored for a member that does not shrink; auto: "
                      "the smallest of all)")
      ->check(CLI::IsMember(members));
  cmd->add_option("--solid", args->solid,
                  "Compress the whole body as one stream with " + list(encoders) +
                      " (members stored inside unless --method is given)")
      ->check(CLI::IsMember(encoders));
  cmd->add_flag("--best", args->best,
                "Search hard for the smallest " + best_encoder_names() +
                    " streams (slower; any reader extracts them)");
  auto* stub = cmd->add_option("--stub", args->stub,
                               "Program to put in front (default: the built-in tovra-sfx)");
  auto* archive_only = cmd->add_flag("--archive-only", args->archive_only,
                                     "Write the archive without a program in front");
  cmd->add_option("--target", args->target,
                  "Put the built-in program for this platform in front (default: " +
                      std::string(host_program().name) + "; --list-targets names them)")
      ->excludes(stub)
      ->excludes(archive_only);
  cmd->add_flag_callback(
         "--list-targets",
         [] {
           printf("%s", target_list().c_str());
           throw CLI::Success();
         },
         "Print the platforms this tovra holds a program for, with each program's size")
      ->trigger_on_parse();
  add_jobs_option(cmd, &args->jobs);
  cmd->add_flag("-q,--quiet", args->quiet, "Only errors: no names, notes or progress");
  cmd->callback([args, chosen] { *chosen = [args] { return run_pack(*args); }; });
}
