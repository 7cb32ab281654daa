#include <stdlib.h>

#include <map>

#include "verbs.h"

const char kUsage[] =
    "usage: tovra_differential record --program PATH --cli PATH --out FILE\n"
    "           [--cases N] [--pack-cases N] [--seed S] [--only sfx|pack] [--jobs N]\n"
    "           [--deadline S] [--scratch DIR]\n"
    "       tovra_differential check --program PATH --cli PATH --recording FILE\n"
    "           [--report FILE] [--only sfx|pack] [--jobs N] [--deadline S] [--scratch DIR]\n";

namespace {

bool to_number(const std::string& text, long long lo, long long* value) {
  char* end = nullptr;
  long long v = strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < lo) return false;
  *value = v;
  return true;
}

}  // namespace

bool parse_options(const std::vector<std::string>& args, Options* o, std::string* error) {
  if (args.empty() || (args[0] != "record" && args[0] != "check")) {
    *error = "name a verb: record or check";
    return false;
  }
  o->verb = args[0];
  std::map<std::string, std::string*> texts = {
      {"--program", &o->program},     {"--cli", &o->cli},       {"--out", &o->out},
      {"--recording", &o->recording}, {"--report", &o->report}, {"--only", &o->only},
      {"--scratch", &o->scratch}};
  std::map<std::string, std::pair<int*, long long>> numbers = {
      {"--cases", {&o->sfx_cases, 0}},
      {"--pack-cases", {&o->pack_cases, 0}},
      {"--jobs", {&o->jobs, 1}},
      {"--deadline", {&o->deadline, 1}}};
  for (size_t i = 1; i < args.size(); i += 2) {
    const std::string& name = args[i];
    if (i + 1 >= args.size()) {
      *error = name + " needs a value";
      return false;
    }
    const std::string& value = args[i + 1];
    long long n = 0;
    if (texts.count(name)) {
      *texts[name] = value;
    } else if (numbers.count(name)) {
      if (!to_number(value, numbers[name].second, &n) || n > 1000000) {
        *error = name + ": not a number in range: " + value;
        return false;
      }
      *numbers[name].first = static_cast<int>(n);
    } else if (name == "--seed" && o->verb == "record") {
      char* end = nullptr;
      o->seed = strtoull(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0') {
        *error = "--seed: not a number: " + value;
        return false;
      }
    } else {
      *error = "unknown option for " + o->verb + ": " + name;
      return false;
    }
  }
  bool record = o->verb == "record";
  if (o->program.empty() || o->cli.empty() || (record ? o->out : o->recording).empty()) {
    *error = record ? "record needs --program, --cli and --out"
                    : "check needs --program, --cli and --recording";
    return false;
  }
  if (!o->only.empty() && o->only != "sfx" && o->only != "pack") {
    *error = "--only takes sfx or pack";
    return false;
  }
  return true;
}
