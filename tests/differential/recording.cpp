#include "recording.h"

#include <fstream>
#include <sstream>

#include "text_util.h"

namespace {

constexpr const char kMagicLine[] = "tovra-differential 1";

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return parts;
    start = tab + 1;
  }
}

// `name=:TEXT` or `name=#HASH/SIZE~PREFIX`.
bool parse_field(const std::string& part, Field* f) {
  size_t eq = part.find('=');
  if (eq == std::string::npos || eq + 1 >= part.size()) return false;
  f->name = part.substr(0, eq);
  std::string value = part.substr(eq + 2);
  if (part[eq + 1] == ':') {
    if (!unescape(value, &f->text)) return false;
    f->whole = true;
    f->size = f->text.size();
    f->hash = hash_hex(f->text);
    return true;
  }
  size_t slash = value.find('/'), tilde = value.find('~');
  if (part[eq + 1] != '#' || slash == std::string::npos || tilde == std::string::npos ||
      tilde < slash)
    return false;
  f->hash = value.substr(0, slash);
  f->size = std::stoul(value.substr(slash + 1, tilde - slash - 1));
  f->whole = false;
  return unescape(value.substr(tilde + 1), &f->text);
}

}  // namespace

Field make_field(const std::string& name, const std::string& text) {
  Field f;
  f.name = name;
  f.hash = hash_hex(text);
  f.size = text.size();
  f.text = text;
  return f;
}

bool same_value(const Field& a, const Field& b) { return a.hash == b.hash && a.size == b.size; }

const Field* CaseRecord::field(const std::string& name) const {
  for (const Field& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

std::string format_case(const CaseRecord& r, size_t inline_limit) {
  std::string line = r.id + "\tin=" + r.input_hash;
  for (const Field& f : r.fields) {
    line += "\t" + f.name + "=";
    if (f.whole && f.size <= inline_limit)
      line += ":" + escape(f.text);
    else
      line +=
          "#" + f.hash + "/" + std::to_string(f.size) + "~" + escape(f.text.substr(0, kPrefixKept));
  }
  return line + "\tdesc=" + escape(r.description);
}

bool parse_case(const std::string& line, CaseRecord* r, std::string* error) {
  std::vector<std::string> parts = split_tabs(line);
  *r = CaseRecord();
  if (parts.size() < 3 || parts[1].compare(0, 3, "in=") != 0 ||
      parts.back().compare(0, 5, "desc=") != 0 ||
      !unescape(parts.back().substr(5), &r->description)) {
    *error = "malformed case line: " + line.substr(0, 80);
    return false;
  }
  r->id = parts[0];
  r->input_hash = parts[1].substr(3);
  for (size_t i = 2; i + 1 < parts.size(); ++i) {
    Field f;
    if (!parse_field(parts[i], &f)) {
      *error = r->id + ": malformed field: " + parts[i].substr(0, 80);
      return false;
    }
    r->fields.push_back(f);
  }
  return true;
}

bool write_recording(const std::string& path, const RunCounts& counts,
                     const std::vector<CaseRecord>& cases, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << kMagicLine << "\tseed=" << counts.seed << "\tsfx=" << counts.sfx
      << "\tpack=" << counts.pack << "\n";
  for (const CaseRecord& r : cases) out << format_case(r) << "\n";
  out.flush();
  if (!out) *error = "cannot write " + path;
  return static_cast<bool>(out);
}

bool read_recording(const std::string& path, RunCounts* counts, std::vector<CaseRecord>* cases,
                    std::string* error) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line)) {
    *error = "cannot read " + path;
    return false;
  }
  std::vector<std::string> head = split_tabs(line);
  if (head.size() != 4 || head[0] != kMagicLine || head[1].compare(0, 5, "seed=") != 0 ||
      head[2].compare(0, 4, "sfx=") != 0 || head[3].compare(0, 5, "pack=") != 0) {
    *error = path + ": not a recording of this tool";
    return false;
  }
  counts->seed = std::stoull(head[1].substr(5));
  counts->sfx = std::stoi(head[2].substr(4));
  counts->pack = std::stoi(head[3].substr(5));
  cases->clear();
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    CaseRecord r;
    if (!parse_case(line, &r, error)) return false;
    cases->push_back(r);
  }
  return true;
}
