// `tovra list FILE`: the members, their methods and sizes, the names they
// extract as; `-1`/`-0` the names alone; `--json` one JSON document.
#include <inttypes.h>

#include <memory>

#include "methods/method_table.h"
#include "tovra/commands.h"
#include "tovra/read/commands.h"
#include "tovra/read/input.h"
#include "tovra/read/list_json.h"
#include "tovra/read/member_check.h"
#include "tovra/read/member_pump.h"
#include "tovra/read/member_walker.h"
#include "tovra/read/options.h"
#include "tovra/shared/errors.h"
#include "tovra/shared/jobs.h"
#include "tovra/shared/method_names.h"

namespace {

std::string extracted_as(const MemberEntry& entry) { return listed_name(entry); }

void print_table_head(FILE* out, const ArchiveInput& input, bool verbose) {
  fprintf(out, "Archive at offset %" PRId64 " of %s (%s), %s body", input.offset,
          input.name.c_str(), input.offset != 0 ? "a self-extracting file" : "an archive alone",
          input.solid() ? "solid" : "plain");
  if (input.solid()) {
    const MethodInfo* m = find_method(input.fields.solid_method);
    fprintf(out, " %s%s%s%s", method_name(input.fields.solid_method), m != nullptr ? " (" : "",
            m != nullptr ? m->cli_name : "", m != nullptr ? ")" : "");
  }
  fprintf(out, "\n");
  if (!input.comment.empty()) {
    fprintf(out, "Comment:\n");
    std::string text = display_text(input.comment, true);
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      fprintf(out, "  %s\n", text.substr(at, end - at).c_str());
      at = end + 1;
    }
  }
  if (verbose)
    fprintf(out, "%-9s  %10s  %-8s %-8s %-6s  %s\n", "Method", "Stored", "Stored", "Content",
            "Checks", "Name");
  else
    fprintf(out, "%-9s  %10s  %s\n", "Method", "Stored", "Name");
}

void print_row(FILE* out, const ListedMember& l, bool verbose) {
  const MemberFields& f = l.entry.fields;
  std::string name = display_text(extracted_as(l.entry));
  if (l.entry.stored_name != extracted_as(l.entry))
    name += "  (stored as " + display_text(l.entry.stored_name) + ")";
  if (!l.entry.program_extracts) name += "  [passed over by the self-extractor: no dot]";
  std::string method = member_method_text(f.method);
  if (verbose) {
    std::string checks =
        std::string(f.check_stored != 0 ? "S" : "-") + (f.check_content != 0 ? "C" : "-");
    fprintf(out, "%-9s  %10" PRId32 "  %-8s %-8s %-6s  %s\n", method.c_str(), f.stored_size,
            hex32(f.stored_checksum).c_str(), hex32(f.content_checksum).c_str(), checks.c_str(),
            name.c_str());
  } else {
    fprintf(out, "%-9s  %10" PRId32 "  %s\n", method.c_str(), f.stored_size, name.c_str());
  }
}

// The run of one `tovra list`: a member's row (or name, or JSON object) as
// it is read, the summary after them.
class Listing {
 public:
  Listing(const ListOptions& options, FILE* out, const ArchiveInput& input)
      : options_(options),
        out_(out),
        input_(input),
        check_(options.json && options.test),
        table_(!options.json && !options.names_only && !options.nul) {}
  int run();

 private:
  MemberJob<ListedMember> plan(const MemberEntry& entry) const;
  void show(const ListedMember& l);
  int summary(const PumpEnd& end);

  const ListOptions& options_;
  FILE* out_;
  const ArchiveInput& input_;
  bool check_;  // each member decoded and judged
  bool table_;
  std::unique_ptr<JsonListing> json_;
  int64_t count_ = 0;
  int64_t shown_ = 0;
  int64_t stored_total_ = 0;
  bool failed_ = false;
};

MemberJob<ListedMember> Listing::plan(const MemberEntry& entry) const {
  if (!check_) return {[entry](InStream*) { return ListedMember{entry, false, {}}; }, false};
  return {[entry](InStream* data) {
    return ListedMember{entry, true, check_member(entry.fields, data, nullptr)};
  }};
}

void Listing::show(const ListedMember& l) {
  ++count_;
  if (l.checked && !l.check.ok) failed_ = true;
  if (options_.json) {
    json_->member(l);
  } else if (options_.nul) {
    std::string name = extracted_as(l.entry);
    fwrite(name.data(), 1, name.size(), out_);
    fputc('\0', out_);
  } else if (options_.names_only) {
    fprintf(out_, "%s\n", display_text(extracted_as(l.entry)).c_str());
  } else if (options_.verbose || l.entry.program_extracts) {
    print_row(out_, l, options_.verbose);
    ++shown_;
    stored_total_ += l.entry.fields.stored_size;
  }
}

int Listing::summary(const PumpEnd& end) {
  bool body_failed = check_ && end.body_fails;
  if (options_.json) {
    json_->finish(count_, end.damage, end.solid_ok ? nullptr : &end.solid_reason, check_,
                  !body_failed);
  } else if (table_) {
    fprintf(out_, "%" PRId64 " member%s, %" PRId64 " bytes stored\n", shown_,
            shown_ == 1 ? "" : "s", stored_total_);
    if (count_ > shown_)
      fprintf(out_, "(%" PRId64 " more passed over by the self-extractor: see -v)\n",
              count_ - shown_);
  }
  fflush(out_);
  if (!end.damage.empty()) cli_error("list", input_.name + ": " + end.damage);
  if (!end.solid_ok)
    cli_error("list", input_.name + ": the solid body does not decode: " + end.solid_reason);
  if (!end.damage.empty() || !end.solid_ok || failed_) return kExitFailed;
  return body_failed ? kExitFailed : kExitOk;
}

int Listing::run() {
  // The body checksum is taken from the blocks the members are read from.
  MemberPump<ListedMember> pump(input_, options_.jobs, check_, BodyVerdict::kAtEnd);
  if (table_) print_table_head(out_, input_, options_.verbose);
  if (options_.json) json_ = std::make_unique<JsonListing>(out_, input_);
  PumpHooks<ListedMember> hooks;
  hooks.plan = [this](const MemberEntry& entry) { return plan(entry); };
  hooks.done = [this](ListedMember l) { show(l); };
  pump.run(hooks);
  return summary(pump.end());
}

}  // namespace

int run_list(const ListOptions& options, FILE* out) {
  ArchiveInput input;
  if (int code = open_archive_input("list", options.file, &input)) return code;
  Listing listing(options, out, input);
  return listing.run();
}

void add_list_command(CLI::App& app, Command* chosen) {
  auto o = std::make_shared<ListOptions>();
  CLI::App* cmd = add_archive_command(app, "list", "List the members of an archive", &o->file);
  cmd->add_flag("-v,--verbose", o->verbose,
                "Also the checksums, their test flags and the members the self-extractor passes "
                "over");
  cmd->add_flag("-1", o->names_only, "Names only, one per line");
  cmd->add_flag("-0", o->nul, "Names only, each ended by a NUL byte (raw, for xargs -0)");
  auto* json = cmd->add_flag("--json", o->json, "One JSON document");
  cmd->add_flag("--test", o->test, "With --json: each member's verdict and decoded size")
      ->needs(json);
  add_jobs_option(cmd, &o->jobs);
  cmd->callback([o, chosen] { *chosen = [o] { return run_list(*o, stdout); }; });
}
