// `tovra test FILE [PATTERN...]`: every selected member decoded into a
// checksumming sink, in memory, writing nothing anywhere.
#include <memory>

#include "tovra/commands.h"
#include "tovra/read/commands.h"
#include "tovra/read/input.h"
#include "tovra/read/member_check.h"
#include "tovra/read/member_pump.h"
#include "tovra/read/member_walker.h"
#include "tovra/read/options.h"
#include "tovra/read/selection.h"
#include "tovra/shared/checked_output.h"
#include "tovra/shared/errors.h"
#include "tovra/shared/jobs.h"
#include "tovra/shared/progress.h"

namespace {

struct Tested {
  MemberEntry entry;
  MemberCheck check;
};

std::string shown_name(const MemberEntry& entry) {
  return display_text(output_file_name(entry.dos_name, NameEncoding::kAuto, false));
}

}  // namespace

namespace {

// The run of one `tovra test`: its plan for each member, its line for each
// result, its summary.
class Testing {
 public:
  // The options and the input are held by reference, so both must outlive this object.
  Testing(const TestOptions& options, FILE* out, const ArchiveInput& input)
      : options_(options),
        out_(out),
        input_(input),
        progress_(options.quiet, static_cast<uint64_t>(input.body_size())),
        selection_(options.patterns, options.excludes) {}
  int run();

 private:
  MemberJob<Tested> plan(const MemberEntry& entry);
  void report(const Tested& t);
  // The body's verdict, reported before the first member's line.
  void learn_body(bool fails);
  int summary(const PumpEnd& end);

  const TestOptions& options_;
  FILE* out_;
  // Members are initialised in the order of their declaration, so out_ has to stay above this one.
  CheckedOutput output_{out_};
  const ArchiveInput& input_;
  ProgressLine progress_;
  MemberSelection selection_;
  int failed_ = 0;  // every FAILED line: members, the body, the member list, a solid body
  int64_t tested_ = 0;
};

MemberJob<Tested> Testing::plan(const MemberEntry& entry) {
  // Asking the selection also records which include patterns matched, which summary() reports at
  // the end.
  if (!selection_.selects(entry)) return {};
  // The job outlives this call, so it holds its own copy of the entry rather than a reference.
  return {[entry](InStream* data) {
    return Tested{entry, check_member(entry.fields, data, nullptr)};
  }};
}

void Testing::learn_body(bool fails) {
  if (fails) {
    fprintf(out_, "FAILED (body): the body checksum does not match\n");
    // Counted beside the members, not as one: three good members and a bad body end in "3 members
    // tested, 1 failed".
    ++failed_;
  }
}

void Testing::report(const Tested& t) {
  progress_.clear();
  ++tested_;
  if (!t.check.ok) ++failed_;
  // Quiet drops only the line of a good member; both counters have moved by now, since the summary
  // and the exit status need them.
  if (t.check.ok && options_.quiet) return;
  std::string line = t.check.ok ? "ok     " + shown_name(t.entry)
                                : "FAILED " + shown_name(t.entry) + ": " + t.check.reason;
  fprintf(out_, "%s\n", line.c_str());
  // Progress is the distance of the member's data from the start of the body, on the scale of the
  // body size given to progress_: data at 5000 in a body that begins at 2000 stand at 3000.
  progress_.set(static_cast<uint64_t>(t.entry.data_offset - input_.extent.body_begin),
                shown_name(t.entry));
}

// Belongs after the pump's run: it adds the failures known only at the end to failed_ before it
// prints the totals and derives the exit status from them.
int Testing::summary(const PumpEnd& end) {
  progress_.clear();
  if (!end.damage.empty()) {
    fprintf(out_, "FAILED (member list): %s\n", end.damage.c_str());
    ++failed_;
  }
  if (!end.solid_ok) {
    fprintf(out_, "FAILED (solid body): %s\n", end.solid_reason.c_str());
    ++failed_;
  }
  int unmatched = selection_.report_unmatched("test", input_.name);
  fprintf(out_, "%lld member%s tested, %d failed", static_cast<long long>(tested_),
          tested_ == 1 ? "" : "s", failed_);
  if (unmatched > 0)
    fprintf(out_, "; %d pattern%s matched no member", unmatched, unmatched == 1 ? "" : "s");
  fprintf(out_, "\n");
  // Given only when no unmatched pattern has been named, since report_unmatched() has then already
  // explained the empty result.
  if (tested_ == 0 && unmatched == 0)
    cli_error("test", input_.name + ": " + selection_.nothing_selected());
  // An unmatched pattern is not part of failed_ but still spoils the status: "2 members tested, 0
  // failed; 1 pattern matched no member" returns kExitFailed.
  return tested_ > 0 && failed_ == 0 && unmatched == 0 ? kExitOk : kExitFailed;
}

int Testing::run() {
  MemberPump<Tested> pump(input_, options_.jobs, true, BodyVerdict::kBeforeResults);
  PumpHooks<Tested> hooks;
  hooks.plan = [this](const MemberEntry& entry) { return plan(entry); };
  hooks.done = [this](Tested t) { report(t); };
  hooks.body = [this](bool fails) {
    progress_.clear();
    learn_body(fails);
  };
  hooks.waiting = [this](const MemberEntry& latest) {
    // Leaves early so that no name is converted for a progress line that is not shown.
    if (!progress_.enabled()) return;
    progress_.set(static_cast<uint64_t>(latest.data_offset - input_.extent.body_begin),
                  shown_name(latest));
  };
  // Once standard output fails, nothing more is decoded for it.
  hooks.stop = [this] { return output_.failed(); };
  pump.run(hooks);
  // The argument is evaluated first, so the summary is already written when finish() flushes and
  // checks the output; a failed write there turns even a passing run into kExitFailed.
  return output_.finish("test", summary(pump.end()));
}

}  // namespace

int run_test(const TestOptions& options, FILE* out) {
  ArchiveInput input;
  if (int code = open_archive_input("test", options.file, &input)) return code;
  // Declared after the input it refers to, and so destroyed before it.
  Testing testing(options, out, input);
  return testing.run();
}

void add_test_command(CLI::App& app, Command* chosen) {
  // Shared ownership, because the parser fills these fields after this function has returned, and
  // the stored command reads them later still.
  auto o = std::make_shared<TestOptions>();
  CLI::App* cmd = add_archive_command(
      app, "test", "Decode and verify every member, writing nothing anywhere", &o->file);
  cmd->add_option("PATTERN", o->patterns, "Members to test (shell patterns; default: all)");
  add_exclude_option(cmd, &o->excludes, "Members not to test (shell patterns)");
  cmd->add_flag("-q,--quiet", o->quiet, "Only failures and the summary; no progress");
  add_jobs_option(cmd, &o->jobs);
  // Parsing only stores the command in *chosen; the test starts when the caller runs it.
  cmd->callback([o, chosen] { *chosen = [o] { return run_test(*o, stdout); }; });
}
