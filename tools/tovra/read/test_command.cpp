// `tovra test FILE [PATTERN...]`: every selected member decoded into a
// checksumming sink, in memory, writing nothing anywhere.
#include <memory>

#include "tovra/commands.h"
#include "tovra/read/commands.h"
#include "tovra/read/input.h"
#include "tovra/read/member_check.h"
#include "tovra/read/member_walker.h"
#include "tovra/read/options.h"
#include "tovra/shared/errors.h"
#include "tovra/shared/jobs.h"
#include "tovra/shared/ordered_jobs.h"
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

int run_test(const TestOptions& options, FILE* out) {
  ArchiveInput input;
  if (int code = open_archive_input("test", options.file, &input)) return code;
  int failed = 0;        // members
  bool damaged = false;  // the body or the library
  int64_t tested = 0;
  // The body is checked by a thread of its own while the members are decoded;
  // its verdict is reported first.
  BodyCheck body(input);
  bool body_known = false;
  auto learn_body = [&] {
    if (body_known) return;
    body_known = true;
    if (body.fails()) {
      fprintf(out, "FAILED (body): the body checksum does not match\n");
      damaged = true;
    }
  };
  ProgressLine progress(options.quiet, static_cast<uint64_t>(input.body_size()));
  MemberWalker walker(input);
  unsigned threads = walker.random_access() ? thread_count(options.jobs) : 1;
  // One thread reads the members through the walk, from the blocks it has read.
  bool parallel = threads > 1;
  OrderedJobs<Tested> jobs(threads);
  auto report = [&](const Tested& t) {
    progress.clear();
    learn_body();
    ++tested;
    if (!t.check.ok) ++failed;
    if (t.check.ok && options.quiet) return;
    std::string line = t.check.ok ? "ok     " + shown_name(t.entry)
                                  : "FAILED " + shown_name(t.entry) + ": " + t.check.reason;
    fprintf(out, "%s\n", line.c_str());
    progress.set(static_cast<uint64_t>(t.entry.data_offset - input.extent.body_begin),
                 shown_name(t.entry));
  };
  auto take = [&] { report(jobs.take([&] { progress.set(0, ""); })); };

  MemberEntry entry;
  while (walker.next(&entry)) {
    if (!matches_any(options.patterns, output_file_name(entry.dos_name, NameEncoding::kAuto, false),
                     entry.stored_name))
      continue;
    jobs.submit([&input, &walker, parallel, entry] {
      return read_member(input, &walker, entry, parallel, [&](InStream* data) {
        return Tested{entry, check_member(entry.fields, data, nullptr)};
      });
    });
    while (jobs.pending() && jobs.pending_count() >= jobs.window()) take();
  }
  while (jobs.pending()) take();
  progress.clear();
  learn_body();
  std::string reason;
  if (!walker.damage().empty()) {
    fprintf(out, "FAILED (library): %s\n", walker.damage().c_str());
    damaged = true;
  }
  if (!walker.finish(&reason)) {
    fprintf(out, "FAILED (solid body): %s\n", reason.c_str());
    damaged = true;
  }
  fprintf(out, "%lld member%s tested, %d failed\n", static_cast<long long>(tested),
          tested == 1 ? "" : "s", failed);
  if (tested == 0) {
    cli_error("test", input.name + ": " +
                          (options.patterns.empty() ? "no members found" : "no member matches"));
    return kExitFailed;
  }
  return failed == 0 && !damaged ? kExitOk : kExitFailed;
}

void add_test_command(CLI::App& app, Command* chosen) {
  auto o = std::make_shared<TestOptions>();
  CLI::App* cmd = add_archive_command(
      app, "test", "Decode and verify every member, writing nothing anywhere", &o->file);
  cmd->add_option("PATTERN", o->patterns, "Members to test (shell patterns; default: all)");
  cmd->add_flag("-q,--quiet", o->quiet, "Only failures and the summary; no progress");
  add_jobs_option(cmd, &o->jobs);
  cmd->callback([o, chosen] { *chosen = [o] { return run_test(*o, stdout); }; });
}
