// `tovra pack OUTPUT FILE|DIR...`: a self-extracting file (or, with
// --archive-only, the archive alone) that the program extracts exactly as
// pack says, or a refusal before anything is written.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <vector>

#include "methods/best_encoders.h"
#include "methods/method_table.h"
#include "tovra/commands.h"
#include "tovra/pack/inputs.h"
#include "tovra/pack/member_names.h"
#include "tovra/pack/names.h"
#include "tovra/pack/output_check.h"
#include "tovra/pack/program_notes.h"
#include "tovra/pack/refusals.h"
#include "tovra/pack/report.h"
#include "tovra/pack/targets.h"
#include "tovra/pack/writer.h"
#include "tovra/shared/best_option.h"
#include "tovra/shared/errors.h"
#include "tovra/shared/files.h"
#include "tovra/shared/jobs.h"
#include "tovra/shared/method_names.h"
#include "tovra/shared/names.h"
#include "tovra/shared/progress.h"
#include "tovra/shared/usage.h"

namespace {

// Accepted for --method only. It names no single method, so the table lookups below are kept away
// from it.
constexpr const char kAutoMethod[] = "auto";
// The program prints the comment before it extracts: text, not a payload.
constexpr size_t kLongestComment = size_t{16} << 20;

// What the command line gave. CLI11 fills these fields while it parses, and run_pack reads them
// afterwards; an empty method, solid or target counts as not given.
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
  bool force = false;
  unsigned jobs = 0;
  bool quiet = false;
  bool verbose = false;
};

// The methods tried on each member, in order.
std::vector<int16_t> methods_to_try(MemberMethod method, int16_t forced) {
  // An empty list makes pack_member return at once, leaving the member to be stored. kAuto leaves
  // the switch and takes the list built below it.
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
  // The order settles ties: pack_member replaces a result only with a strictly smaller one, so of
  // two methods that both give 500 bytes the earlier in this list is kept.
  std::vector<int16_t> all;
  for (const MethodInfo* m : encodable_methods()) all.push_back(m->number);
  return all;
}

// A comment that does not end in a line end gets one, in the form its lines
// already use: the program's first member line begins with a carriage
// return, which would otherwise overwrite the comment's last line.
std::string with_line_end(const std::string& comment) {
  // An empty comment stays empty. Otherwise "a\r\nb" gains "\r\n", "a\nb" gains "\n", and a lone
  // "\r" at the end is completed to "\r\n".
  if (comment.empty() || comment.back() == '\n') return comment;
  if (comment.back() == '\r') return comment + "\n";
  return comment + (comment.find("\r\n") != std::string::npos ? "\r\n" : "\n");
}

// --best asks for the searching encoder of every method named; a usage error
// (its line printed) when one has none.
bool best_fits_methods(const PackArgs& args) {
  // The loop goes over pointers so that the address tells which option a value came from: both can
  // name the same method, and the message must give the right option.
  for (const std::string* named : {&args.method, &args.solid}) {
    if (!args.best || named->empty() || *named == kAutoMethod) continue;
    const MethodInfo* m = find_method_by_name(named->c_str());
    if (m != nullptr && find_best_encoder(m->number) != nullptr) continue;
    cli_error("pack", best_rule(*named == "stored"      ? "--method stored"
                                : named == &args.method ? "--method " + *named
                                                        : "--solid " + *named));
    return false;
  }
  return true;
}

// The methods of the members and of a solid body.
void plan_methods(const PackArgs& args, PackPlan* plan) {
  // The lookup result is used unchecked, so the name must be in the method table. solid_method has
  // to be set first, because the default member method below depends on it.
  if (!args.solid.empty()) plan->solid_method = find_method_by_name(args.solid.c_str())->number;
  int16_t forced = 0;
  if (args.method.empty()) {
    // A solid body is compressed as a whole: its members are stored unless asked.
    plan->method = plan->solid_method ? MemberMethod::kStored : MemberMethod::kDefault;
  } else if (args.method == kAutoMethod) {
    plan->method = MemberMethod::kAuto;
  } else if (args.method == "stored") {
    plan->method = MemberMethod::kStored;
  } else {
    plan->method = MemberMethod::kForced;
    forced = find_method_by_name(args.method.c_str())->number;
  }
  plan->methods = methods_to_try(plan->method, forced);
}

// The comment from the command line or its file, bounded; false when the file
// cannot be read (reported).
bool plan_comment(const PackArgs& args, PackPlan* plan) {
  plan->comment = args.comment;
  if (!args.comment_file.empty()) {
    std::vector<uint8_t> text;
    std::string error;
    bool too_long = false;
    // The limit is passed to the reader, and too_long tells a file above it, which is answered
    // with the rule itself, from a failure that the error text describes.
    if (!read_whole_file(args.comment_file, kLongestComment, &text, &too_long, &error)) {
      cli_error("pack", display_path(args.comment_file) + ": " +
                            (too_long ? "a comment of at most 16 MiB" : error));
      return false;
    }
    plan->comment.assign(text.begin(), text.end());
  }
  // Done after both sources have been looked at, so text from either gets its line end.
  // --comment-raw is the way to leave the last line open.
  if (!args.comment_raw) plan->comment = with_line_end(plan->comment);
  return true;
}

// Every input gathered and named, the output checked: the members into the
// plan, or every refusal printed (one line each, then their summary) and
// false. What the walk noted goes to `notes`.
bool plan_members(const PackArgs& args, PackPlan* plan, std::vector<std::string>* notes) {
  GatheredInputs found = gather_inputs(args.files, InputWalk{args.recursive, args.follow});
  std::vector<Refusal> refusals = std::move(found.refusals);
  for (size_t i = 0; i < found.files.size(); ++i)
    if (found.files.file_size(i) > kLargestFile)
      refusals.push_back(Refusal{RefusalKind::kTooLarge, found.files.path(i),
                                 display_path(found.files.path(i)) + ": " +
                                     human_size(static_cast<uint64_t>(found.files.file_size(i))) +
                                     ", but a member must be smaller than 2 GiB (the format's "
                                     "sizes are signed 32-bit)"});
  std::vector<std::string> output_refusals;
  check_output(args.output, found.files, args.force, &output_refusals);
  for (std::string& line : output_refusals)
    refusals.push_back(Refusal{RefusalKind::kOutput, "", std::move(line)});
  StoredNames encoding = args.names == "cp437" ? StoredNames::kCp437 : StoredNames::kUtf8;
  name_members(&found.files, encoding, args.dos_names, &refusals);
  // Moved only now, because the checks and the naming above work on found.files. The move happens
  // even when there are refusals, so the test for an empty list must look at plan->members.
  plan->members = std::move(found.files);
  *notes = std::move(found.notes);
  // Asked only when nothing else was refused: with a refused input the list may be empty for that
  // reason, and this message would mislead.
  if (refusals.empty() && plan->members.empty())
    refusals.push_back(
        Refusal{RefusalKind::kOutput, "", "no files to pack: the directories given hold none"});
  if (refusals.empty()) return true;
  for (const Refusal& r : refusals) cli_error("pack", r.line);
  std::string summary = refusal_summary(refusals);
  if (!summary.empty()) cli_error("pack", summary);
  return false;
}

// The walk's notes, the names that changed (where list, extract and the
// program show another name than the file's), the permission note and the
// target's notes.
void print_plan_notes(const PackArgs& args, const PackPlan& plan,
                      const std::vector<std::string>& notes) {
  for (const std::string& note : notes) cli_error("pack", note);
  // With "-" as OUTPUT the archive itself goes to standard output, and a name line printed there
  // would be mixed into its bytes.
  FILE* names_out = args.output == "-" ? stderr : stdout;
  for (size_t i = 0; i < plan.members.size(); ++i) {
    std::string stored = shown_name(plan.members.stored_name(i));
    if (stored != display_path(plan.members.file_name(i)))
      fprintf(names_out, "%s -> %s\n", display_path(plan.members.path(i)).c_str(), stored.c_str());
  }
  // stdout may be buffered, so the flush puts the name lines out before the notes that follow.
  fflush(names_out);
  for (const std::string& line : permission_note(plan.members, args.verbose))
    cli_error("pack", line);
  for (const std::string& note : target_notes(plan)) cli_error("pack", note);
}

// Goes from option checks through the plan and the inputs to write_pack, so that the earlier
// refusals come before any output is made. A --best or --target that cannot be met gives
// kExitUsage; a comment, an input or a write that fails gives kExitFailed.
int run_pack(const PackArgs& args) {
  if (!best_fits_methods(args)) return kExitUsage;
  PackPlan plan;
  plan.best = args.best;
  plan.output = args.output;
  plan.archive_only = args.archive_only;
  plan.stub = args.stub;
  std::string no_program;
  // The assignment is part of the test: find_program runs only when --target was given, and a null
  // result stops here with the reason left in no_program. Without --target, plan.program keeps its
  // initial value.
  if (!args.target.empty() && !(plan.program = find_program(args.target, &no_program))) {
    cli_error("pack", no_program);
    return kExitUsage;
  }
  plan.quiet = args.quiet;
  plan.threads = thread_count(args.jobs);
  plan_methods(args, &plan);
  if (!plan_comment(args, &plan)) return kExitFailed;
  // Held until plan_members has succeeded, so a refused run prints its refusals without the notes
  // of the walk.
  std::vector<std::string> notes;
  if (!plan_members(args, &plan, &notes)) return kExitFailed;
  if (!args.quiet) print_plan_notes(args, plan, notes);
  PackWritten written;
  // Only the writing is guarded here. Memory that runs out during the planning above is caught in
  // main, which prints a line of its own.
  try {
    if (!write_pack(plan, &written)) return kExitFailed;
  } catch (const std::bad_alloc&) {
    // Everything written so far is gone with the writer.
    cli_error("pack", display_path(args.output) + ": out of memory; nothing was written");
    return kExitFailed;
  }
  if (!args.quiet) cli_error("pack", closing_line(plan, written));
  return kExitOk;
}

}  // namespace

void add_pack_command(CLI::App& app, Command* chosen) {
  // Shared because the options keep references to its fields after this function returns. The
  // callback and the job it makes hold it alive through the parse and the run.
  auto args = std::make_shared<PackArgs>();
  std::vector<std::string> encoders;
  for (const MethodInfo* m : encodable_methods()) encoders.push_back(m->cli_name);
  // --method takes "stored" and "auto" besides the encoders. --solid gets the plain encoder list,
  // since plan_methods looks its value up in the method table without a special case for either
  // word.
  std::vector<std::string> members = encoders;
  members.insert(members.begin(), "stored");
  members.push_back(kAutoMethod);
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
  take_choices(cmd->add_option("--names", args->names,
                               "How names are stored: utf8 (the default) or cp437 (for DOS "
                               "readers)"),
               "--names", {"utf8", "cp437"});
  auto* text = cmd->add_option("--comment", args->comment,
                               "Comment shown before extraction (a line end is added if missing)");
  cmd->add_option("--comment-file", args->comment_file, "Read the comment from a file")
      ->type_name("PATH")
      ->excludes(text);
  cmd->add_flag("--comment-raw", args->comment_raw, "Store the comment byte for byte");
  take_choices(cmd->add_option("--method", args->method,
                               "Member method (default: sixpack, or stored for a member that "
                               "does not shrink; auto: the smallest of all)"),
               "--method", members);
  take_choices(cmd->add_option("--solid", args->solid,
                               "Compress the whole body as one stream (members stored inside "
                               "unless --method is given)"),
               "--solid", encoders);
  cmd->add_flag("--best", args->best,
                "Search hard for the smallest " + best_encoder_names() +
                    " streams (slower; any reader extracts them)");
  auto* stub = cmd->add_option("--stub", args->stub,
                               "Program to put in front (default: the built-in tovra-sfx)")
                   ->type_name("PATH");
  auto* archive_only = cmd->add_flag("--archive-only", args->archive_only,
                                     "Write the archive without a program in front");
  cmd->add_option("--target", args->target,
                  "Put the built-in program for this platform in front (default: " +
                      std::string(host_program().name) + "; --list-targets names them)")
      ->excludes(stub)
      ->excludes(archive_only);
  // trigger_on_parse runs this as soon as the option is met, so OUTPUT and FILE need not be given.
  // The thrown CLI::Success ends the parse, and main turns it into a successful exit.
  cmd->add_flag_callback(
         "--list-targets",
         [] {
           printf("%s", target_list().c_str());
           throw CLI::Success();
         },
         "Print the platforms this tovra holds a program for, with each program's size")
      ->trigger_on_parse();
  cmd->add_flag("--force", args->force, "Replace OUTPUT even when it is not a TOVRA file");
  add_jobs_option(cmd, &args->jobs);
  cmd->add_flag("-q,--quiet", args->quiet,
                "Only errors: no names, notes, progress or closing line");
  cmd->add_flag("-v,--verbose", args->verbose, "Name every file the note on permissions concerns");
  // Parsing only stores the job; main calls it once the whole command line has been accepted, so a
  // usage error found by the parser comes before any packing.
  cmd->callback([args, chosen] { *chosen = [args] { return run_pack(*args); }; });
}
