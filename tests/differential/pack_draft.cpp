#include <algorithm>

#include "content.h"
#include "pack_case.h"

namespace {

void add_parents(PackCase* c, const std::string& path) {
  for (size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string parent = path.substr(0, slash);
    bool known = std::any_of(c->tree.begin(), c->tree.end(),
                             [&](const Entry& e) { return e.path == parent; });
    if (!known) c->tree.push_back({parent, 'd', "", 0755});
  }
}

}  // namespace

std::string PackCase::input_text() const {
  std::string text = entries_text(tree) + "args";
  for (const std::string& a : args) text += " " + std::to_string(a.size()) + ":" + a;
  return text + "\noutput " + output + "\nstub " + stub + "\n";
}

std::string PackDraft::file(const std::string& name, const std::string& content, unsigned mode) {
  std::string path = "in/" + name;
  add_parents(c, path);
  c->tree.push_back({path, 'f', content, mode});
  return path;
}

std::string PackDraft::file(const std::string& name) {
  ContentKind kind = draw_content_kind(rng);
  size_t size =
      rng->percent(8) ? static_cast<size_t>(rng->range(100000, 400000)) : draw_size(rng, 100000);
  return file(name, make_content(rng, kind, size));
}

std::string PackDraft::dir(const std::string& name) {
  std::string path = "in/" + name;
  add_parents(c, path + "/");
  return path;
}

std::string PackDraft::link(const std::string& name, const std::string& target) {
  std::string path = "in/" + name;
  add_parents(c, path);
  c->tree.push_back({path, 'l', target, 0});
  return path;
}

void PackDraft::args(const std::vector<std::string>& options, const std::string& output,
                     const std::vector<std::string>& inputs) {
  c->args = options;
  if (!output.empty()) c->args.push_back(output);
  c->args.insert(c->args.end(), inputs.begin(), inputs.end());
  c->output = output;
  for (size_t i = 0; i + 1 < options.size(); ++i)
    if (options[i] == "--stub") c->stub = options[i + 1];
}

std::vector<std::string> PackDraft::some_files(size_t lo, size_t hi) {
  static const std::vector<std::string> kBases = {"notes",  "data",    "readme", "a",
                                                  "report", "img0001", "x",      "main"};
  static const std::vector<std::string> kExts = {"txt", "bin", "c", "dat", "md", "h"};
  size_t n = static_cast<size_t>(rng->range(static_cast<int64_t>(lo), static_cast<int64_t>(hi)));
  std::vector<std::string> paths;
  for (size_t i = 0; i < n; ++i)
    paths.push_back(file(rng->pick(kBases) + std::to_string(i) + "." + rng->pick(kExts)));
  return paths;
}
