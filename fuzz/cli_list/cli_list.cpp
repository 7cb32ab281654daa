// `tovra list` in every form on arbitrary bytes, run in process: the JSON
// document, the names alone (-1 and -0) and the table (plain and -v), all
// members and a selection of them.
//
// The input is the file, but for its last byte, which picks the selection.
// Whatever the bytes, every form ends with the same documented exit code
// (0, 1 or 2) and prints nothing for a file that is no archive; the JSON is
// one document whose counts agree with its members; -1 prints one line and
// -0 one name per member, the same names as the JSON; the table's totals
// count the members the self-extractor writes (all of them with -v) and sum
// their stored sizes; no human-readable form shows a control character raw;
// an exit code of 0 means no damage, no member cut short and every pattern
// matched; a selection lists a part of the whole, member for member; and
// nothing is left in the scratch directory. Inputs that hold more than
// kMaxMembers members are passed over, so that a few bytes of a solid body
// cannot make the target slow.
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_support.h"
#include "tovra/read/commands.h"

const char kFuzzTarget[] = "cli_list";

namespace {

using nlohmann::json;

constexpr int64_t kMaxMembers = 256;

struct Selection {
  std::vector<std::string> patterns;
  std::vector<std::string> excludes;
};

const Selection kSelections[] = {
    {{"*.*"}, {}},  {{"*"}, {"*.BIN"}}, {{"A*", "?"}, {}}, {{"[a-m]*.t?t"}, {}},
    {{"*"}, {"*"}}, {{"NO-SUCH"}, {}},  {{}, {"*.*"}},     {{"*.", "*~*"}, {}},
};

enum class Form { kJson, kNames, kNul, kTable, kVerbose };

struct Listing {
  int code;
  std::string out;
};

std::string scratch;
std::string input_path;

void set_up() {
  scratch = make_scratch("tovra-fuzz-list");
  setenv("TMPDIR", scratch.c_str(), 1);
  input_path = scratch + "/input";
  atexit([] { remove_tree(scratch); });
}

Listing list(Form form, const Selection& selection) {
  ListOptions options;
  options.file = input_path;
  options.patterns = selection.patterns;
  options.excludes = selection.excludes;
  options.jobs = 1;
  options.json = form == Form::kJson;
  options.names_only = form == Form::kNames;
  options.nul = form == Form::kNul;
  options.verbose = form == Form::kVerbose;
  Captured out;
  int code = run_list(options, out.stream());
  return {code, out.take()};
}

std::vector<std::string> split(const std::string& text, char end) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at < text.size()) {
    size_t stop = text.find(end, at);
    require(stop != std::string::npos, "output not ended by its separator");
    parts.push_back(text.substr(at, stop - at));
    at = stop + 1;
  }
  return parts;
}

// The document's members, its counts checked against them.
const json& checked_members(const json& doc) {
  require(!doc.is_discarded() && doc.is_object(), "list --json printed no JSON document");
  const json& members = doc.at("members");
  require(members.is_array() && doc.at("member_count") == members.size(),
          "member_count differs from the members listed");
  int64_t cut = 0, last_index = -1;
  for (const json& m : members) {
    int64_t index = m.at("index"), stored = m.at("stored_size"), available = m.at("data_available");
    require(index > last_index, "members not listed in archive order");
    last_index = index;
    require(available >= 0 && available <= std::max<int64_t>(stored, 0),
            "more data available than stored");
    require(m.at("cut_short") == (available < stored), "cut_short differs from the data available");
    if (available < stored) ++cut;
  }
  require(doc.at("cut_short_count") == cut, "cut_short_count differs from the members cut short");
  return members;
}

bool parse_count(const std::string& text, size_t* at, int64_t* value) {
  size_t start = *at;
  *value = 0;
  while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9')
    *value = *value * 10 + (text[(*at)++] - '0');
  return *at > start;
}

bool take_word(const std::string& text, size_t* at, const std::string& word) {
  if (text.compare(*at, word.size(), word) != 0) return false;
  *at += word.size();
  return true;
}

struct Totals {
  bool found = false;
  int64_t shown = 0, stored = 0, passed_over = 0;
};

// The table's closing lines: "N member(s), B byte(s) stored" and, when some
// were left out, "(M more passed over by the self-extractor: see -v)".
Totals table_totals(const std::string& table) {
  Totals t;
  for (const std::string& line : split(table, '\n')) {
    size_t at = 0;
    int64_t a = 0, b = 0;
    if (parse_count(line, &at, &a) && take_word(line, &at, " member") &&
        (take_word(line, &at, "s, ") || take_word(line, &at, ", ")) && parse_count(line, &at, &b) &&
        take_word(line, &at, " byte") &&
        (take_word(line, &at, "s stored") || take_word(line, &at, " stored")) &&
        at == line.size()) {
      require(!t.found, "two total lines");
      t = {true, a, b, 0};
    } else if (take_word(line, &at, "(") && parse_count(line, &at, &a) &&
               take_word(line, &at, " more passed over by the self-extractor: see -v)")) {
      t.passed_over = a;
    }
  }
  return t;
}

void check_table(const Listing& table, const json& members, bool verbose) {
  require(shows_no_controls(table.out), "the table shows a control character raw");
  int64_t shown = 0, stored = 0;
  for (const json& m : members)
    if (verbose || m.at("program_extracts") == true) {
      ++shown;
      stored += m.at("stored_size").get<int64_t>();
    }
  Totals t = table_totals(table.out);
  require(t.found, "the table has no total line");
  require(t.shown == shown && t.stored == stored, "the table's totals differ from the members");
  require(t.passed_over == static_cast<int64_t>(members.size()) - shown,
          "the table's count of members passed over differs");
}

void check_names(const Listing& names, const Listing& nul, const json& members) {
  require(shows_no_controls(names.out), "list -1 shows a control character raw");
  require(split(names.out, '\n').size() == members.size(), "list -1 lines differ from the members");
  std::vector<std::string> raw = split(nul.out, '\0');
  require(raw.size() == members.size(), "list -0 names differ from the members");
  for (size_t i = 0; i < raw.size(); ++i)
    require(members[i].at("name") == raw[i], "list -0 and list --json name a member differently");
}

// A selection lists the members of the whole that it selects, each as the
// whole lists it, in the same forms with one exit code.
void check_selection(const Selection& selection, const json& all) {
  Listing doc_listing = list(Form::kJson, selection);
  Listing names = list(Form::kNames, selection);
  Listing table = list(Form::kTable, selection);
  require(doc_listing.code == names.code && names.code == table.code,
          "the forms of a selection end with different codes");
  json doc = json::parse(doc_listing.out, nullptr, false);
  const json& members = checked_members(doc);
  require(doc.at("unmatched_patterns") <= selection.patterns.size(),
          "more patterns unmatched than given");
  std::map<int64_t, const json*> whole;
  for (const json& m : all) whole[m.at("index")] = &m;
  for (const json& m : members) {
    auto it = whole.find(m.at("index"));
    require(it != whole.end() && *it->second == m, "a selected member differs from the whole's");
  }
  require(split(names.out, '\n').size() == members.size(), "list -1 of a selection differs");
  require(shows_no_controls(table.out), "the table shows a control character raw");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (scratch.empty()) set_up();
  write_file(input_path, data, size - 1);
  const Selection& selection =
      kSelections[data[size - 1] % (sizeof kSelections / sizeof *kSelections)];
  if (more_members_than(input_path, kMaxMembers)) return 0;

  const Selection all;
  Listing doc_listing = list(Form::kJson, all);
  Listing names = list(Form::kNames, all);
  Listing nul = list(Form::kNul, all);
  Listing table = list(Form::kTable, all);
  Listing verbose = list(Form::kVerbose, all);
  const int code = doc_listing.code;
  require(code == 0 || code == 1 || code == 2, "list: exit code");
  for (const Listing* l : {&names, &nul, &table, &verbose})
    require(l->code == code, "the forms of list end with different codes");
  require(names_in(scratch) == std::vector<std::string>{"input"}, "list left a file behind");
  if (code == 2) {
    for (const Listing* l : {&doc_listing, &names, &nul, &table, &verbose})
      require(l->out.empty(), "list printed for a file that is no archive");
    return 0;
  }

  json doc = json::parse(doc_listing.out, nullptr, false);
  const json& members = checked_members(doc);
  check_names(names, nul, members);
  check_table(table, members, false);
  check_table(verbose, members, true);
  if (code == 0)
    require(doc.at("damage").is_null() && doc.at("solid_body_error").is_null() &&
                doc.at("cut_short_count") == 0 && doc.at("unmatched_patterns") == 0,
            "list ended with 0 on a damaged archive");
  check_selection(selection, members);
  require(names_in(scratch) == std::vector<std::string>{"input"}, "list left a file behind");
  return 0;
}
