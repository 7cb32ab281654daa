// Drawing a whole self-extracting case: the archive around the members (solid
// or not, comments, header and record damage), the work directory's entries
// and the keys.
#include "sfx_case.h"

#include <algorithm>

#include "content.h"

namespace {

struct Draft {
  Rng* rng;
  std::vector<std::string> tags;
  void tag(const std::string& t) { tags.push_back(t); }
};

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
Bytes build_damaged_library(Draft* d, std::vector<DrawnMember>* members) {
  Rng* rng = d->rng;
  uint32_t r = rng->below(100);
  if (!members->empty() && r < 4) {
    DrawnMember& m = (*members)[rng->below(static_cast<uint32_t>(members->size()))];
    static const std::vector<int32_t> kNegative = {-1, -124, -100000, INT32_MIN};
    m.record.stored_size = rng->pick(kNegative);
    d->tag("neg-size");
  } else if (!members->empty() && r < 8) {
    static const std::vector<int32_t> kPast = {1, 2, 8192, 100000, 0x7FFFFFFF};
    MemberRecord& last = members->back().record;
    int32_t extra = rng->pick(kPast);
    last.stored_size = static_cast<int32_t>(
        std::min<int64_t>(INT32_MAX, static_cast<int64_t>(last.stored.size()) + extra));
    d->tag("size-past-end");
  }
  std::vector<MemberRecord> records;
  for (const DrawnMember& m : *members) records.push_back(m.record);
  Bytes library = build_library(records);
  if (!members->empty() && r >= 8 && r < 12) {
    size_t data = members->back().record.stored.size();
    if (data > 0) {
      library.resize(library.size() - 1 - rng->below(static_cast<uint32_t>(data)));
      d->tag("cut-data");
    }
  } else if (r >= 12 && r < 18) {
    MemberRecord extra;
    extra.name = "cut.rec";
    Bytes record = build_member(extra);
    record.resize(1 + rng->below(kMemberHeaderSize - 1));
    library.insert(library.end(), record.begin(), record.end());
    d->tag("cut-record");
  }
  return library;
}

void draw_comment(Draft* d, ArchiveLayout* layout) {
  Rng* rng = d->rng;
  uint32_t r = rng->below(100);
  if (r >= 30) return;
  static const std::vector<std::string> kComments = {"Two files\n",
                                                     "line one\r\nline two\r\n",
                                                     "no line end",
                                                     "bell\x07 esc\x1b[31mred\x1b[0m\n",
                                                     std::string("nul\0inside\n", 11),
                                                     "percent %s %d %%\n",
                                                     "\r\n",
                                                     "\xe9t\xe9 cp437\n"};
  layout->comment = rng->pick(kComments);
  std::string kind = "comment";
  if (r < 4) {
    layout->comment =
        make_content(rng, ContentKind::kText, static_cast<size_t>(rng->range(1000, 5000)));
    kind = "comment-long";
  } else if (r < 9) {
    static const std::vector<int32_t> kNegative = {-1, -36, INT32_MIN};
    layout->comment_length = rng->pick(kNegative);
    if (rng->percent(50)) layout->comment.clear();
    kind = "comment-negative";
  } else if (r < 13) {
    layout->comment_length =
        static_cast<int32_t>(layout->comment.size()) + (rng->percent(50) ? 100000 : 0x7FFFFF00);
    kind = "comment-past-end";
  }
  d->tag(kind);
}

void draw_solid(Draft* d, ArchiveLayout* layout, const Bytes& library) {
  Rng* rng = d->rng;
  uint32_t r = rng->below(100);
  if (r >= 16) {
    layout->body = library;
    if (rng->percent(5)) {
      layout->flags = 0xFFFFFFFEu;  // every bit but the solid one
      layout->solid_method = static_cast<int16_t>(rng->below(65536));
      d->tag("flags-no-solid");
    }
    return;
  }
  layout->flags = rng->percent(80) ? kFlagSolid : 0xFFFFFFFFu;
  static const std::vector<int16_t> kSolid = {0, 0, 0, 1, 2, 3, 4, 5, 6, -2, 7, -1};
  layout->solid_method = rng->pick(kSolid);
  std::string tag = "solid ";
  if (layout->solid_method == 7 || layout->solid_method == -1) {
    layout->body = library;
    tag += "u" + std::to_string(layout->solid_method);
  } else {
    Bytes decoded;
    std::string how;
    layout->body = encode_stream(rng, layout->solid_method, library, &how, &decoded);
    tag += how;
    if (rng->percent(15) && !layout->body.empty()) {
      layout->body.resize(rng->below(static_cast<uint32_t>(layout->body.size())));
      tag += "!cut";
    }
  }
  d->tag(tag);
}

void draw_body_checksum(Draft* d, ArchiveLayout* layout) {
  Rng* rng = d->rng;
  uint32_t r = rng->below(100);
  if (r < 7) {
    layout->body_checksum = checksum_of(layout->body) + 1 + rng->below(7);
    d->tag("crcB");
  } else if (r < 11) {
    layout->body_checksum = rng->below(1000);
    layout->check_body = 0;
    d->tag("crcB-unchecked");
  } else if (r < 14) {
    layout->check_body = rng->percent(50) ? 0x10000 : 0xFFFFFFFFu;
    d->tag("checkB-high");
  }
}

// Damage to the header, or no header at all.
Bytes damage_header(Draft* d, const ArchiveLayout& layout) {
  Rng* rng = d->rng;
  Bytes archive = build_archive(layout);
  uint32_t r = rng->below(100);
  if (r >= 12) return archive;
  static const std::vector<std::string> kKinds = {"no-nul", "version",    "cut-header", "no-magic",
                                                  "decoy",  "near-decoy", "junk-before"};
  std::string kind = kKinds[r % kKinds.size()];
  d->tag(kind);
  Bytes magic(layout.magic.begin(), layout.magic.begin() + kMagicLength);
  if (kind == "no-nul") {
    archive[kMagicLength] = static_cast<uint8_t>(rng->range(1, 255));
  } else if (kind == "version") {
    static const std::vector<uint32_t> kVersions = {0, 2, 4, 0x10003, 0x80000003u, 0xFFFFFFFFu};
    write_u32le(archive.data() + kHeaderVersion, rng->pick(kVersions));
  } else if (kind == "cut-header") {
    archive.resize(static_cast<size_t>(rng->range(kMagicLength, kArchiveHeaderSize - 1)));
  } else if (kind == "no-magic") {
    size_t n = rng->below(3000);
    archive.clear();
    for (size_t i = 0; i < n; ++i) archive.push_back(static_cast<uint8_t>(rng->below(256)));
  } else {
    Bytes before;
    for (size_t i = rng->below(40); i > 0; --i)
      before.push_back(static_cast<uint8_t>(rng->below(256)));
    if (kind == "decoy") {
      before.insert(before.end(), magic.begin(), magic.end());
      before.push_back('!');
    } else if (kind == "near-decoy") {
      before.insert(before.end(), magic.begin(), magic.end() - 1);
    }
    archive.insert(archive.begin(), before.begin(), before.end());
  }
  return archive;
}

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
    std::string out = extracted_name(m.record.name);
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
