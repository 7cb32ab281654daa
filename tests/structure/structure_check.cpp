// Holds the layers to their direction, from the code itself:
//   structure_check includes ROOT [--encode SOURCE...]
//     every quoted #include of src/ and tools/ against the layer rules, and no
//     two units that include each other, directly or round a circle;
//   structure_check calls ROOT [--encode SOURCE...] --objects DIR...
//     every symbol an object file takes from another object file of the build,
//     against the same rules, and no circle of calls between units.
// The encode side (the archive writer, the encoders: SOURCE paths) is the
// CLI's and the tests' alone: no unit of what the program links may use it.
// A unit is a source file and its header (src/sfx/run.{h,cpp}). Prints one
// line per fault and exits 1 when there is any.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Graph = std::map<std::string, std::set<std::string>>;

// The layer of a unit, from its folder.
std::string layer_of(const std::string& unit) {
  static const char* const kLayers[][2] = {{"src/common/", "common"},
                                           {"src/archive/", "archive"},
                                           {"src/methods/", "methods"},
                                           {"src/sfx/", "sfx"},
                                           {"tools/", "tools"}};
  for (const auto& l : kLayers)
    if (unit.rfind(l[0], 0) == 0) return l[1];
  return "";
}

// What each layer may use: common at the bottom, archive and methods siblings
// on it, the program's run on both, the CLI on both and never on the run.
bool may_use(const std::string& from, const std::string& to) {
  static const std::map<std::string, std::set<std::string>> kAllowed = {
      {"common", {"common"}},
      {"archive", {"common", "archive"}},
      {"methods", {"common", "methods"}},
      {"sfx", {"common", "archive", "methods", "sfx"}},
      {"tools", {"common", "archive", "methods", "tools"}}};
  auto it = kAllowed.find(from);
  return it != kAllowed.end() && it->second.count(to) != 0;
}

std::string unit_of(const std::string& path) {
  fs::path p(path);
  return (p.parent_path() / p.stem()).generic_string();
}

// The units of every circle of the graph (Tarjan's strongly connected
// components of more than one unit).
std::vector<std::vector<std::string>> circles(const Graph& graph) {
  std::map<std::string, int> index, low;
  std::set<std::string> on_stack;
  std::vector<std::string> stack;
  std::vector<std::vector<std::string>> found;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& v) {
    index[v] = low[v] = next++;
    stack.push_back(v);
    on_stack.insert(v);
    auto it = graph.find(v);
    if (it != graph.end())
      for (const std::string& w : it->second) {
        if (!index.count(w)) {
          visit(w);
          low[v] = std::min(low[v], low[w]);
        } else if (on_stack.count(w)) {
          low[v] = std::min(low[v], index[w]);
        }
      }
    if (low[v] != index[v]) return;
    std::vector<std::string> component;
    std::string w;
    do {
      w = stack.back();
      stack.pop_back();
      on_stack.erase(w);
      component.push_back(w);
    } while (w != v);
    if (component.size() > 1) {
      std::sort(component.begin(), component.end());
      found.push_back(component);
    }
  };
  for (const auto& [v, edges] : graph)
    if (!index.count(v)) visit(v);
  return found;
}

// Reports an edge against the rules; true when it breaks one.
bool edge_fault(const char* what, const std::string& from, const std::string& to,
                const std::set<std::string>& encode_side, const std::string& detail) {
  std::string lf = layer_of(from), lt = layer_of(to);
  if (lf.empty() || lt.empty()) return false;
  const char* why = nullptr;
  if (!may_use(lf, lt))
    why = "runs up or sideways";
  else if (encode_side.count(to) && !encode_side.count(from) && lf != "tools")
    why = "takes the encode side into what the program links";
  if (why == nullptr) return false;
  printf("%s %s -> %s %s (%s -> %s)%s\n", what, from.c_str(), to.c_str(), why, lf.c_str(),
         lt.c_str(), detail.c_str());
  return true;
}

int report_circles(const char* what, const Graph& graph) {
  int faults = 0;
  for (const auto& circle : circles(graph)) {
    printf("%s circle:", what);
    for (const std::string& unit : circle) printf(" %s", unit.c_str());
    printf("\n");
    ++faults;
  }
  return faults;
}

// The project file an include names: "tovra/x.h" lives under tools/, every
// other one under src/.
std::string resolve_include(const fs::path& root, const std::string& name) {
  for (const char* base : {"src/", "tools/"}) {
    fs::path candidate = root / base / name;
    if (fs::exists(candidate)) return std::string(base) + name;
  }
  return "";
}

int check_includes(const fs::path& root, const std::set<std::string>& encode_side) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  Graph graph;
  int faults = 0;
  for (const char* top : {"src", "tools"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::string path = fs::relative(entry.path(), root).generic_string();
      std::string from = unit_of(path);
      graph[from];
      std::ifstream in(entry.path());
      std::string line;
      int number = 0;
      while (std::getline(in, line)) {
        ++number;
        std::smatch m;
        if (!std::regex_search(line, m, kInclude)) continue;
        std::string target = resolve_include(root, m[1].str());
        if (target.empty()) continue;
        std::string to = unit_of(target);
        if (to == from) continue;
        graph[from].insert(to);
        faults += edge_fault("include", from, to, encode_side,
                             " at " + path + ":" + std::to_string(number));
      }
    }
  }
  return faults + report_circles("include", graph);
}

// Strong definitions and undefined references of one object file, from nm.
struct Symbols {
  std::set<std::string> defined, undefined;
};

bool read_symbols(const std::string& object, Symbols* out) {
  std::string command = "nm --defined-only -P '" + object + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> defined(popen(command.c_str(), "r"), pclose);
  command = "nm --undefined-only -P '" + object + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> undefined(popen(command.c_str(), "r"), pclose);
  if (!defined || !undefined) return false;
  char name[4096], type[8];
  while (fscanf(defined.get(), "%4095s %7s%*[^\n]", name, type) == 2)
    if (strchr("TDBR", type[0]) != nullptr) out->defined.insert(name);
  while (fscanf(undefined.get(), "%4095s %7s%*[^\n]", name, type) == 2) out->undefined.insert(name);
  return true;
}

// The unit an object file was compiled from: .../CMakeFiles/T.dir/src/x/y.cpp.o
// gives src/x/y.
std::string unit_of_object(const fs::path& root, const std::string& object) {
  size_t dir = object.find(".dir/");
  if (dir == std::string::npos) return "";
  std::string source = object.substr(dir + 5);
  for (const char* top : {"src/", "tools/"}) {
    size_t at = source.find(top);
    if (at != std::string::npos) source = source.substr(at);
  }
  if (source.size() > 2 && source.compare(source.size() - 2, 2, ".o") == 0)
    source.resize(source.size() - 2);
  // The CLI's objects are named from tools/; an object whose source is gone
  // is left from an earlier build.
  if (!fs::exists(root / source)) source = "tools/" + source;
  if (!fs::exists(root / source)) return "";
  return unit_of(source);
}

int check_calls(const fs::path& root, const std::vector<std::string>& dirs,
                const std::set<std::string>& encode_side) {
  std::map<std::string, Symbols> units;
  for (const std::string& dir : dirs) {
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      std::string path = entry.path().string();
      if (!entry.is_regular_file() || entry.path().extension() != ".o") continue;
      std::string unit = unit_of_object(root, path);
      if (layer_of(unit).empty()) continue;
      if (!read_symbols(path, &units[unit])) {
        printf("calls: cannot read %s\n", path.c_str());
        return 1;
      }
    }
  }
  std::map<std::string, std::string> definer;
  for (const auto& [unit, symbols] : units)
    for (const std::string& s : symbols.defined) definer.emplace(s, unit);
  Graph graph;
  int faults = 0;
  for (const auto& [unit, symbols] : units) {
    graph[unit];
    for (const std::string& s : symbols.undefined) {
      auto it = definer.find(s);
      if (it == definer.end() || it->second == unit) continue;
      if (graph[unit].insert(it->second).second)
        faults += edge_fault("call", unit, it->second, encode_side, " for " + s);
    }
  }
  if (units.empty()) {
    printf("calls: no object files found\n");
    return 1;
  }
  return faults + report_circles("call", graph);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr,
            "usage: structure_check includes|calls ROOT [--encode SOURCE...] [--objects DIR...]\n");
    return 2;
  }
  std::string verb = argv[1];
  fs::path root = argv[2];
  std::set<std::string> encode_side;
  std::vector<std::string> objects;
  std::vector<std::string>* list = nullptr;
  std::vector<std::string> encode_paths;
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--encode")
      list = &encode_paths;
    else if (arg == "--objects")
      list = &objects;
    else if (list != nullptr)
      list->push_back(arg);
  }
  for (const std::string& path : encode_paths)
    encode_side.insert(unit_of(fs::relative(path, root).generic_string()));
  int faults = 0;
  if (verb == "includes") {
    faults = check_includes(root, encode_side);
  } else if (verb == "calls") {
    faults = check_calls(root, objects, encode_side);
  } else {
    fprintf(stderr, "structure_check: no verb '%s'\n", verb.c_str());
    return 2;
  }
  return faults == 0 ? 0 : 1;
}
