// `tovra list FILE`: the members, their methods and sizes, the names they
// extract as; `-1`/`-0` the names alone; `--json` one JSON document.
#include <inttypes.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "methods/method_table.h"
#include "tovra/commands.h"
#include "tovra/read/commands.h"
#include "tovra/read/input.h"
#include "tovra/read/member_check.h"
#include "tovra/read/member_pump.h"
#include "tovra/read/member_walker.h"
#include "tovra/read/options.h"
#include "tovra/shared/errors.h"
#include "tovra/shared/front_part.h"
#include "tovra/shared/jobs.h"
#include "tovra/shared/method_names.h"

namespace {

using nlohmann::json;

struct Listed {
  MemberEntry entry;
  bool checked = false;
  MemberCheck check;
};

std::string extracted_as(const MemberEntry& entry) {
  return output_file_name(entry.dos_name, NameEncoding::kAuto, false);
}

// Bytes as text for JSON: UTF-8 when valid, else code page 437 (the JSON
// encoder escapes what must be escaped).
std::string as_text(const std::string& bytes) {
  return output_file_name(bytes, NameEncoding::kAuto, false);
}

json method_json(int16_t number, bool stored) {
  if (stored) return json{{"number", -1}, {"tag", nullptr}, {"name", "stored"}};
  const MethodInfo* m = find_method(number);
  return json{{"number", number},
              {"tag", method_name(number)},
              {"name", m != nullptr ? json(m->cli_name) : json(nullptr)}};
}

std::string hex32(uint32_t v) {
  char text[16];
  snprintf(text, sizeof text, "%08" PRIx32, v);
  return text;
}

json member_json(const Listed& l) {
  const MemberFields& f = l.entry.fields;
  json j = {
      {"index", l.entry.index},
      {"name", extracted_as(l.entry)},
      {"name_hex", hex_bytes(l.entry.dos_name)},
      {"stored_name", as_text(l.entry.stored_name)},
      {"stored_name_hex", hex_bytes(l.entry.stored_name)},
      {"method", method_json(f.method_number(), f.is_stored())},
      {"stored_size", f.stored_size},
      {"stored_checksum", hex32(f.stored_checksum)},
      {"check_stored", f.check_stored != 0},
      {"content_checksum", hex32(f.content_checksum)},
      {"check_content", f.check_content != 0},
      {"program_extracts", l.entry.program_extracts},
  };
  if (l.checked) {
    j["test"] = {{"ok", l.check.ok},
                 {"reason", l.check.ok ? json(nullptr) : json(l.check.reason)},
                 {"decoded_size", l.check.decoded_size}};
  }
  return j;
}

json front_part_json(const ArchiveInput& input) {
  if (input.offset == 0) return nullptr;
  FrontPart front = identify_front_part(&input.source, input.offset);
  auto text_or_null = [](const std::string& t) { return t.empty() ? json(nullptr) : json(t); };
  return json{{"kind", front_kind_name(front.kind)},
              {"machine", text_or_null(front.machine)},
              {"target", text_or_null(front.target)}};
}

json archive_json(const ArchiveInput& input) {
  const ArchiveFields& f = input.fields;
  return json{
      {"offset", input.offset},
      {"self_extracting", input.offset != 0},
      {"front_part", front_part_json(input)},
      {"version", f.version},
      {"solid", input.solid()},
      {"solid_method", input.solid() ? method_json(f.solid_method, false) : json(nullptr)},
      {"body_checksum", hex32(f.body_checksum)},
      {"check_body", f.check_body != 0},
      {"body_offset", input.extent.body_begin},
      {"body_size", input.body_size()},
      {"comment", as_text(input.comment)},
      {"comment_hex", hex_bytes(input.comment)},
  };
}

void print_table_head(FILE* out, const ArchiveInput& input, bool verbose) {
  std::string what = "an archive alone";
  if (input.offset != 0)
    what = "a self-extracting file" +
           front_part_in_listing(identify_front_part(&input.source, input.offset));
  fprintf(out, "Archive at offset %" PRId64 " of %s (%s), %s body", input.offset,
          input.name.c_str(), what.c_str(), input.solid() ? "solid" : "plain");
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

void print_row(FILE* out, const Listed& l, bool verbose) {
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
        table_(!options.json && !options.names_only && !options.nul) {
    // The body checksum is tested by a thread of its own while the members
    // are read, so that the file is read from the disk once.
    if (check_) body_ = std::make_unique<BodyCheck>(input);
  }
  int run();

 private:
  MemberJob<Listed> plan(const MemberEntry& entry) const;
  void show(const Listed& l);
  int summary(const PumpEnd& end);

  const ListOptions& options_;
  FILE* out_;
  const ArchiveInput& input_;
  bool check_;  // each member decoded and judged
  bool table_;
  std::unique_ptr<BodyCheck> body_;
  json members_ = json::array();
  int64_t count_ = 0;
  int64_t shown_ = 0;
  int64_t stored_total_ = 0;
  bool failed_ = false;
};

MemberJob<Listed> Listing::plan(const MemberEntry& entry) const {
  if (!check_) return {[entry](InStream*) { return Listed{entry, false, {}}; }, false};
  return {[entry](InStream* data) {
    return Listed{entry, true, check_member(entry.fields, data, nullptr)};
  }};
}

void Listing::show(const Listed& l) {
  ++count_;
  if (l.checked && !l.check.ok) failed_ = true;
  if (options_.json) {
    members_.push_back(member_json(l));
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
  bool body_failed = check_ && body_->fails();
  if (options_.json) {
    json doc = {{"file", input_.name},
                {"archive", archive_json(input_)},
                {"members", members_},
                {"member_count", count_},
                {"damage", end.damage.empty() ? json(nullptr) : json(end.damage)},
                {"solid_body_error", end.solid_ok ? json(nullptr) : json(end.solid_reason)}};
    if (check_) doc["body_checksum_ok"] = !body_failed;
    fprintf(out_, "%s\n", doc.dump(2).c_str());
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
  MemberPump<Listed> pump(input_, options_.jobs, check_);
  if (table_) print_table_head(out_, input_, options_.verbose);
  PumpHooks<Listed> hooks;
  hooks.plan = [this](const MemberEntry& entry) { return plan(entry); };
  hooks.done = [this](Listed l) { show(l); };
  pump.run(hooks);
  return summary(pump.finish());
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
