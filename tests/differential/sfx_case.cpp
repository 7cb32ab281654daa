// Drawing a whole self-extracting case: its members, the work directory's
// entries and the keys (sfx_damage.cpp draws the archive around the members).
#include "sfx_case.h"

#include <algorithm>

#include "archive/dos_name.h"
#include "sfx_draft.h"

namespace {

// The name the program writes the member `name` under.
std::string extracted_as(const std::string& name) {
  char out[kDosPathSize];
  extracted_name(name.c_str(), out);
  return out;
}

std::string short_name(const std::string& name) {
  return name.size() > 14 ? name.substr(0, 12) + ".." : name;
}

std::vector<DrawnMember> draw_members(Draft* d, const std::string& sfx_name, bool in_work) {
  Rng* rng = d->rng;
  uint32_t r = rng->below(100);
  size_t count = r < 5    ? 0
                 : r < 25 ? 1
                 : r < 65 ? static_cast<size_t>(rng->range(2, 3))
                          : static_cast<size_t>(rng->range(4, 6));
  std::vector<DrawnMember> members;
  std::vector<std::string> names;
  size_t budget = 200000;
  for (size_t i = 0; i < count; ++i) {
    std::string name = in_work && rng->percent(40) ? sfx_name : draw_member_name(rng, names);
    names.push_back(name);
    DrawnMember m = draw_member(rng, name, std::min<size_t>(budget, 100000));
    budget -= std::min(budget, m.record.stored.size());
    members.push_back(m);
  }
  std::string list = std::to_string(count) + "m";
  for (const DrawnMember& m : members) list += " " + m.tag + "@" + short_name(m.record.name);
  d->tag(list);
  return members;
}

// Damage to the library stream itself.
bool taken(const SfxCase& c, const std::string& path) {
  for (const Entry& e : c.existing)
    if (e.path == path) return true;
  return false;
}

void draw_existing(Draft* d, SfxCase* c, const std::vector<DrawnMember>& members) {
  Rng* rng = d->rng;
  c->existing.push_back({"work", 'd', "", 0755});
  if (!rng->percent(35)) return;
  std::vector<std::string> tags;
  bool outside = false;
  for (const DrawnMember& m : members) {
    std::string out = extracted_as(m.record.name);
    if (out.empty() || out == "." || out == ".." || out.find('/') != std::string::npos ||
        out == c->sfx_name || !rng->percent(50))
      continue;
    if (taken(*c, "work/" + out)) continue;
    uint32_t r = rng->below(100);
    if (r < 60) {
      c->existing.push_back({"work/" + out, 'f', "old " + out + "\n", 0644});
      tags.push_back("file");
    } else if (r < 75) {
      c->existing.push_back({"work/" + out, 'd', "", 0755});
      c->existing.push_back({"work/" + out + "/inner.txt", 'f', "inner\n", 0644});
      tags.push_back("dir");
    } else {
      static const std::vector<std::string> kTargets = {"../outside/target.txt", "missing.txt",
                                                        "../outside", "/nonexistent/x"};
      std::string target = rng->pick(kTargets);
      outside = outside || target.compare(0, 10, "../outside") == 0;
      c->existing.push_back({"work/" + out, 'l', target, 0});
      tags.push_back("link");
    }
  }
  if (outside) {
    c->existing.insert(c->existing.begin(), {"outside", 'd', "", 0755});
    c->existing.insert(c->existing.begin() + 1, {"outside/target.txt", 'f', "outside\n", 0644});
  }
  if (rng->percent(45)) {
    for (const char* temp : {"0.tmp", "1.tmp", "2.tmp", "3.tmp", "4.tmp"})
      if (rng->percent(55) && !taken(*c, std::string("work/") + temp))
        c->existing.push_back({std::string("work/") + temp, 'f', temp, 0644});
    tags.push_back("tmp");
  }
  if (!tags.empty()) {
    std::string t = "pre";
    for (const std::string& s : tags) t += " " + s;
    d->tag(t);
  }
}

std::string draw_keys(Rng* rng) {
  uint32_t r = rng->below(100);
  std::string keys;
  if (r < 75)
    keys = "y";
  else if (r < 82)
    keys = "Y";
  else if (r < 86)
    keys = "n";
  else if (r < 89)
    keys = "N";
  else if (r < 95)
    keys = rng->pick(std::vector<std::string>{"x", "\n", " ", "\x1b", "1", std::string(1, '\0')});
  if (keys.empty()) return keys;
  static const std::vector<std::string> kLater = {"y", "y", "y", "n", "Y", "N", "x", "\n"};
  for (size_t n = rng->below(7); n > 0; --n) keys += rng->pick(kLater);
  return keys;
}

}  // namespace

std::string SfxCase::input_text() const {
  std::string archive_text(archive.begin(), archive.end());
  return "archive " + std::to_string(archive.size()) + ":" + archive_text + "\nkeys " +
         std::to_string(keys.size()) + ":" + keys + "\nsfx " + (in_work ? "work/" : "") + sfx_name +
         "\n" + entries_text(existing);
}

SfxCase make_sfx_case(uint64_t seed, int index) {
  Rng rng(case_seed(seed, 'S', index));
  Draft d{&rng, {}};
  SfxCase c;
  c.in_work = rng.percent(5);
  if (c.in_work) {
    c.sfx_name = "self.sfx";
    d.tag("in-work");
  }
  std::vector<DrawnMember> members = draw_members(&d, c.sfx_name, c.in_work);
  Bytes library = build_damaged_library(&d, &members);
  ArchiveLayout layout;
  draw_solid(&d, &layout, library);
  draw_comment(&d, &layout);
  draw_body_checksum(&d, &layout);
  c.archive = damage_header(&d, layout);
  draw_existing(&d, &c, members);
  c.keys = draw_keys(&rng);
  d.tag("keys " + (c.keys.empty() ? std::string("none") : c.keys));
  for (const std::string& t : d.tags) c.description += (c.description.empty() ? "" : "; ") + t;
  return c;
}
