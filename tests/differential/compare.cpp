#include "compare.h"

#include <map>

#include "text_util.h"

namespace {

std::string shown_name(const std::string& field) {
  static const std::map<std::string, std::string> kNames = {
      {"out", "stdout"},          {"err", "stderr"},
      {"dir", "final directory"}, {"self", "self-extracting file"},
      {"output", "output file"},  {"scratch", "scratch directory"}};
  auto it = kNames.find(field);
  return it == kNames.end() ? field : it->second;
}

bool is_listing(const std::string& field) { return field == "dir" || field == "scratch"; }

// One side of a field: a listing line by line, a text escaped in quotes.
std::string side(const char* label, const Field* f, bool listing) {
  std::string text = std::string(label) + ":";
  if (f == nullptr) return text + " (no such field)\n";
  std::string note;
  if (!f->whole)
    note = " (only the first " + std::to_string(f->text.size()) + " of " + std::to_string(f->size) +
           " bytes were recorded; hash " + f->hash + ")";
  if (!listing) return text + " \"" + escape(f->text) + "\"" + note + "\n";
  text += note + "\n";
  size_t start = 0;
  while (start < f->text.size()) {
    size_t end = f->text.find('\n', start);
    if (end == std::string::npos) end = f->text.size();
    text += "    " + f->text.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return f->text.empty() ? text + "    (empty)\n" : text;
}

}  // namespace

std::vector<Difference> compare_runs(const std::vector<CaseRecord>& recorded,
                                     const std::vector<CaseRecord>& now) {
  std::map<std::string, const CaseRecord*> by_id;
  for (const CaseRecord& r : recorded) by_id[r.id] = &r;
  std::vector<Difference> out;
  for (const CaseRecord& n : now) {
    Difference d;
    d.id = n.id;
    d.description = n.description;
    d.now = n;
    auto it = by_id.find(n.id);
    if (it == by_id.end()) {
      d.kind = Difference::kMissing;
      out.push_back(d);
      continue;
    }
    d.recorded = *it->second;
    if (d.recorded.input_hash != n.input_hash) {
      d.kind = Difference::kDrift;
      out.push_back(d);
      continue;
    }
    std::vector<std::string> names;
    for (const Field& f : d.recorded.fields) names.push_back(f.name);
    for (const Field& f : n.fields)
      if (d.recorded.field(f.name) == nullptr) names.push_back(f.name);
    for (const std::string& name : names) {
      const Field* a = d.recorded.field(name);
      const Field* b = n.field(name);
      if (a == nullptr || b == nullptr || !same_value(*a, *b)) d.fields.push_back(name);
    }
    if (!d.fields.empty()) out.push_back(d);
  }
  return out;
}

std::string difference_line(const Difference& d) {
  std::string what;
  if (d.kind == Difference::kDrift) {
    what = "input changed (generator drift), behaviour not compared";
  } else if (d.kind == Difference::kMissing) {
    what = "not in the recording";
  } else {
    for (const std::string& f : d.fields) what += (what.empty() ? "" : ", ") + shown_name(f);
    what += d.fields.size() == 1 ? " differs" : " differ";
  }
  return d.id + " " + what + ": " + escape(d.description);
}

std::string report_text(const std::vector<Difference>& differences) {
  std::string text;
  for (const Difference& d : differences) {
    text += "== " + difference_line(d) + "\n";
    if (d.kind == Difference::kDrift) {
      text += "recorded input hash " + d.recorded.input_hash + ", generated now " +
              d.now.input_hash + "\n";
      text += "recorded description: " + escape(d.recorded.description) + "\n";
    }
    if (d.kind != Difference::kBehaviour) {
      text += "\n";
      continue;
    }
    for (const std::string& f : d.fields) {
      text += "-- " + shown_name(f) + "\n";
      text += side("recorded", d.recorded.field(f), is_listing(f));
      text += side("now", d.now.field(f), is_listing(f));
    }
    text += "\n";
  }
  return text;
}
