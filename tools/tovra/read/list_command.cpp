// `tovra list FILE [PATTERN...]`: the members, their methods and sizes, the
// names they extract as, and whether their data lie inside the file; `-1`/`-0`
// the names alone; `--json` one JSON document; `--test` each member decoded.
#include <inttypes.h>

#include <algorithm>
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
#include "tovra/read/selection.h"
#include "tovra/shared/checked_output.h"
#include "tovra/shared/errors.h"
#include "tovra/shared/front_part.h"
#include "tovra/shared/jobs.h"
#include "tovra/shared/method_names.h"

namespace {

// The method as a word: its name in the method table, "stored", or
// "unknown(N)" for a number no decoder has.
std::string method_word(const MemberFields& f) {
  if (f.is_stored()) return "stored";
  // A number without a decoder gives nullptr here and shows up with the number itself, so method
  // 99 would read "unknown(99)" if no decoder had it.
  const MethodInfo* m = decodable_method(f.method_number());
  return m != nullptr ? m->cli_name : "unknown(" + std::to_string(f.method_number()) + ")";
}

// The format's nine-character tag without its blanks, so that every column
// stays one word.
std::string tag_word(const MemberFields& f) {
  if (f.is_stored()) return "-";
  std::string tag;
  for (const char* c = method_name(f.method_number()); *c != '\0'; ++c)
    if (*c != ' ') tag.push_back(*c);
  return tag;
}

// The content's size where it is known: a stored member's, or a decoded one's.
std::string size_word(const ListedMember& l) {
  // A checked member shows what the decoder produced, even when the check failed part way. Without
  // a check only a stored member has a known size, and only when all its bytes are there; a
  // compressed or cut short one gets "-".
  if (l.checked) return std::to_string(l.check.decoded_size);
  if (l.entry.fields.is_stored() && !l.cut_short()) return std::to_string(l.available);
  return "-";
}

// Splits the displayable text at newlines and indents each line by two spaces. Blank lines inside
// the comment are kept, so "a\n\nb" prints three lines, but a newline at the very end adds none,
// since `at` then equals the text's size and the loop stops.
void print_comment(FILE* out, const std::string& comment) {
  fprintf(out, "Comment:\n");
  std::string text = display_text(comment, true);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    fprintf(out, "  %s\n", text.substr(at, end - at).c_str());
    at = end + 1;
  }
}

void print_table_head(FILE* out, const ArchiveInput& input, bool verbose) {
  std::string what = "an archive alone";
  // An offset of zero means nothing precedes the archive header, so the front of the file is
  // examined only when there is one.
  if (input.offset != 0)
    what = "a self-extracting file" +
           front_part_in_listing(identify_front_part(&input.source, input.offset));
  fprintf(out, "Archive at offset %" PRId64 " of %s (%s), %s body", input.offset,
          input.name.c_str(), what.c_str(), input.solid() ? "solid" : "plain");
  if (input.solid()) {
    // The tag is printed for whatever number the header holds; the command-line name follows in
    // parentheses only if the method table has an entry for that number.
    const MethodInfo* m = find_method(input.fields.solid_method);
    fprintf(out, " %s%s%s%s", method_name(input.fields.solid_method), m != nullptr ? " (" : "",
            m != nullptr ? m->cli_name : "", m != nullptr ? ")" : "");
  }
  fprintf(out, "\n");
  if (!input.comment.empty()) print_comment(out, input.comment);
  if (verbose)
    fprintf(out, "%-15s  %-9s  %10s  %10s  %-10s  %-11s  %-6s  %s\n", "Method", "Tag", "Stored",
            "Size", "Stored CRC", "Content CRC", "Checks", "Name");
  else
    fprintf(out, "%-15s  %10s  %10s  %s\n", "Method", "Stored", "Size", "Name");
}

// The name and what the row has to say about the member.
std::string row_name(const ListedMember& l) {
  const std::string extracted_as = listed_name(l.entry);
  std::string name = display_text(extracted_as);
  // The raw names are compared, not their display forms, so the note appears whenever the bytes
  // differ.
  if (l.entry.stored_name != extracted_as)
    name += "  (stored as " + display_text(l.entry.stored_name) + ")";
  if (!l.entry.program_extracts) name += "  [passed over by the self-extractor: no dot]";
  // Being cut short comes before a failed check: under --test such a member has failed as well,
  // but its row gives only the byte counts, such as "cut short: 200 of 500 bytes".
  if (l.cut_short())
    name += "  (cut short: " + std::to_string(l.available) + " of " +
            std::to_string(l.entry.fields.stored_size) + " bytes)";
  else if (l.checked && !l.check.ok)
    name += "  (FAILED: " + l.check.reason + ")";
  return name;
}

// The Stored column is the size the member's record claims, even for a member cut short; how much
// is really there is told by row_name().
void print_row(FILE* out, const ListedMember& l, bool verbose) {
  const MemberFields& f = l.entry.fields;
  std::string method = method_word(f), size = size_word(l), name = row_name(l);
  if (verbose) {
    // One letter for each checksum flagged for testing: "SC" for both, "S-" for the stored bytes
    // alone, "-C" for the content alone, "--" for neither.
    std::string checks =
        std::string(f.check_stored != 0 ? "S" : "-") + (f.check_content != 0 ? "C" : "-");
    fprintf(out, "%-15s  %-9s  %10" PRId32 "  %10s  %-10s  %-11s  %-6s  %s\n", method.c_str(),
            tag_word(f).c_str(), f.stored_size, size.c_str(), hex32(f.stored_checksum).c_str(),
            hex32(f.content_checksum).c_str(), checks.c_str(), name.c_str());
  } else {
    fprintf(out, "%-15s  %10" PRId32 "  %10s  %s\n", method.c_str(), f.stored_size, size.c_str(),
            name.c_str());
  }
}

// The run of one `tovra list`: a member's row (or name, or JSON object) as
// it is read, the summary after them.
class Listing {
 public:
  // The options and the input are held by reference and must outlive the listing. The table, with
  // its heading and total line, is the form left when none of --json, -1 and -0 is given.
  Listing(const ListOptions& options, FILE* out, const ArchiveInput& input)
      : options_(options),
        out_(out),
        input_(input),
        selection_(options.patterns, options.excludes),
        table_(!options.json && !options.names_only && !options.nul) {}
  int run();

 private:
  MemberJob<ListedMember> plan(const MemberEntry& entry);
  void show(const ListedMember& l);
  // The closing fields of the JSON document, or the table's total line.
  void print_totals(const PumpEnd& end, bool body_failed, int unmatched);
  int summary(const PumpEnd& end);

  const ListOptions& options_;
  // Must stay declared before output_, whose initializer reads it: members are initialized in the
  // order they are declared.
  FILE* out_;
  CheckedOutput output_{out_};
  const ArchiveInput& input_;
  MemberSelection selection_;
  bool table_;
  // Made in run() under --json only; show() and print_totals() use it under the same option.
  std::unique_ptr<JsonListing> json_;
  // Counts each selected member, while shown_ and stored_total_ count only those given a table
  // row. The difference becomes the line about members passed over.
  int64_t count_ = 0;
  int64_t shown_ = 0;
  int64_t stored_total_ = 0;
  int64_t cut_ = 0;
  int64_t failed_ = 0;
};

// Bytes of a member's data inside the file: a plain body's from where they
// begin to the end of the file; a solid body's as many as its decoded stream
// gives, read through the walk.
int64_t available_in_file(const ArchiveInput& input, const MemberEntry& entry) {
  // Negative when the data would begin behind the end of the body, hence the lower bound of 0.
  // With a stored size of 500, a room of 200 gives 200 and a room of -10 gives 0.
  int64_t room = input.extent.body_end - entry.data_offset;
  return std::max<int64_t>(0, std::min<int64_t>(entry.fields.stored_size, room));
}

// The bytes are read only to be counted and then dropped, until the stream gives no more.
int64_t available_in_stream(InStream* data) {
  uint8_t buffer[1 << 14];
  int64_t total = 0;
  while (size_t n = stream_read(data, buffer, sizeof buffer)) total += static_cast<int64_t>(n);
  return total;
}

ListedMember listed(const MemberEntry& entry, int64_t available) {
  ListedMember l;
  l.entry = entry;
  l.available = available;
  return l;
}

// Chooses the cheapest way to learn what the listing needs: decoding under --test, counting
// through the decoded stream for a solid body, plain arithmetic otherwise. An empty job makes the
// pump pass over the member. The lambdas copy the entry because a job may run later on another
// thread, when the walk has moved on to the next member.
MemberJob<ListedMember> Listing::plan(const MemberEntry& entry) {
  if (!selection_.selects(entry)) return {};
  if (options_.test)
    return {[entry](InStream* data) {
      ListedMember l = listed(entry, 0);
      l.checked = true;
      l.check = check_member(entry.fields, data, nullptr);
      // listed() was given 0 because the count is known only after the read; cut_short() relies on
      // this value.
      l.available = static_cast<int64_t>(l.check.stored_read);
      return l;
    }};
  if (input_.solid())
    return {[entry](InStream* data) { return listed(entry, available_in_stream(data)); }};
  int64_t available = available_in_file(input_, entry);
  // The false tells the pump that the job reads nothing, so it gets nullptr for its data and must
  // not touch it.
  return {[entry, available](InStream*) { return listed(entry, available); }, false};
}

// The pump calls this in archive order in the caller's thread, so the counters and the output need
// no lock even when members are decoded side by side.
void Listing::show(const ListedMember& l) {
  ++count_;
  // A tested member whose data are cut short adds to both cut_ and failed_, since check_member()
  // fails it too; both messages then appear in the summary.
  if (l.cut_short()) ++cut_;
  if (l.checked && !l.check.ok) ++failed_;
  if (options_.json) {
    json_->member(l);
  } else if (options_.nul) {
    // The name's raw bytes, without display_text(), so that a program reading them gets the name
    // as it is.
    std::string name = listed_name(l.entry);
    fwrite(name.data(), 1, name.size(), out_);
    fputc('\0', out_);
  } else if (options_.names_only) {
    // The forms with names alone, like JSON, include members the self-extractor passes over; only
    // the table without -v leaves them out.
    fprintf(out_, "%s\n", display_text(listed_name(l.entry)).c_str());
  } else if (options_.verbose || l.entry.program_extracts) {
    print_row(out_, l, options_.verbose);
    ++shown_;
    stored_total_ += l.entry.fields.stored_size;
  }
}

void Listing::print_totals(const PumpEnd& end, bool body_failed, int unmatched) {
  if (options_.json) {
    JsonTotals totals{count_,
                      cut_,
                      unmatched,
                      end.damage,
                      end.solid_ok ? nullptr : &end.solid_reason,
                      options_.test,
                      !body_failed};
    json_->finish(totals);
  } else if (table_) {
    fprintf(out_, "%" PRId64 " member%s, %" PRId64 " byte%s stored\n", shown_,
            shown_ == 1 ? "" : "s", stored_total_, stored_total_ == 1 ? "" : "s");
    // With -v every selected member has a row and this line is not printed. With 12 selected and
    // 10 shown it says 2 more.
    if (count_ > shown_)
      fprintf(out_, "(%" PRId64 " more passed over by the self-extractor: see -v)\n",
              count_ - shown_);
  }
}

// Runs after the walk, when the counters and the pump's verdicts are final. Each kind of trouble
// gets its own message, and any one of them makes the exit code kExitFailed.
int Listing::summary(const PumpEnd& end) {
  bool body_failed = options_.test && end.body_fails;
  int unmatched = selection_.report_unmatched("list", input_.name);
  print_totals(end, body_failed, unmatched);
  // Flushed before the errors are reported, so that they come after the listing when both go to
  // the same terminal.
  fflush(out_);
  const std::string& file = input_.name;
  if (cut_ > 0)
    cli_error("list", file + ": " + std::to_string(cut_) + " member" +
                          (cut_ == 1 ? " is" : "s are") + " cut short: the file ends inside " +
                          (cut_ == 1 ? "its" : "their") + " data");
  if (failed_ > 0)
    cli_error("list", file + ": " + std::to_string(failed_) + " member" +
                          (failed_ == 1 ? "" : "s") + " failed the test");
  if (body_failed) cli_error("list", file + ": the body checksum does not match");
  if (!end.damage.empty()) cli_error("list", file + ": " + end.damage);
  if (!end.solid_ok)
    cli_error("list", file + ": the solid body does not decode: " + end.solid_reason);
  // Patterns were given and none was reported unmatched, yet no member was listed. Without this
  // case the run would print nothing and still succeed.
  bool none = count_ == 0 && selection_.has_includes() && unmatched == 0;
  if (none) cli_error("list", file + ": " + selection_.nothing_selected());
  bool bad = cut_ > 0 || failed_ > 0 || body_failed || !end.damage.empty() || !end.solid_ok;
  return bad || unmatched > 0 || none ? kExitFailed : kExitOk;
}

// Members are worked on side by side only under --test, where decoding takes the time. The heading
// and the JSON opening must be written before pump.run(), which begins to deliver members, and the
// summary after it, because the body's verdict comes behind the last result.
int Listing::run() {
  // The body checksum is taken from the blocks the members are read from.
  MemberPump<ListedMember> pump(input_, options_.jobs, options_.test,
                                options_.test ? BodyVerdict::kAtEnd : BodyVerdict::kNone);
  if (table_) print_table_head(out_, input_, options_.verbose);
  if (options_.json) json_ = std::make_unique<JsonListing>(out_, input_);
  PumpHooks<ListedMember> hooks;
  hooks.plan = [this](const MemberEntry& entry) { return plan(entry); };
  hooks.done = [this](ListedMember l) { show(l); };
  // Once standard output fails, nothing more is read for it.
  hooks.stop = [this] { return output_.failed(); };
  pump.run(hooks);
  return output_.finish("list", summary(pump.end()));
}

}  // namespace

// `input` is declared before `listing`, which refers to it, and so is destroyed after it. On a
// nonzero code the reason has been printed already.
int run_list(const ListOptions& options, FILE* out) {
  ArchiveInput input;
  if (int code = open_archive_input("list", options.file, &input)) return code;
  Listing listing(options, out, input);
  return listing.run();
}

// The parser writes into the options after this function has returned, so they live in a shared
// pointer that the callback keeps. The callback runs nothing itself: it stores the command in
// `chosen`, which must still exist when the arguments are parsed.
void add_list_command(CLI::App& app, Command* chosen) {
  auto o = std::make_shared<ListOptions>();
  CLI::App* cmd = add_archive_command(app, "list", "List the members of an archive", &o->file);
  cmd->add_option("PATTERN", o->patterns, "Members to list (shell patterns; default: all)");
  add_exclude_option(cmd, &o->excludes, "Members not to list (shell patterns)");
  auto* verbose =
      cmd->add_flag("-v,--verbose", o->verbose,
                    "Also the tags, checksums, their test flags and the members the self-extractor "
                    "passes over");
  auto* one = cmd->add_flag("-1", o->names_only, "Names only, one per line");
  auto* nul =
      cmd->add_flag("-0", o->nul, "Names only, each ended by a NUL byte (raw, for xargs -0)");
  auto* json = cmd->add_flag("--json", o->json, "One JSON document");
  // One form of output at a time: never a silent choice between two.
  for (CLI::Option* form : {one, nul, json}) verbose->excludes(form);
  // excludes() returns the option it was called on, so both exclusions here belong to -1. With the
  // loop above and the next line, all six pairs of the four forms are refused; --test goes with
  // any of them.
  one->excludes(nul)->excludes(json);
  nul->excludes(json);
  cmd->add_flag("--test", o->test, "Each member decoded and checked: its verdict and decoded size");
  add_jobs_option(cmd, &o->jobs);
  cmd->callback([o, chosen] { *chosen = [o] { return run_list(*o, stdout); }; });
}
