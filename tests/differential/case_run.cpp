#include <stdio.h>
#include <sys/stat.h>

#include <regex>

#include "harness.h"
#include "pack_case.h"
#include "sfx_case.h"
#include "support/archive_layout.h"
#include "support/run_program.h"
#include "text_util.h"
#include "tree.h"

namespace {

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The temporary beside pack's output carries the process id: ".NAME.PID-N.part".
std::string without_pid(const std::string& text) {
  static const std::regex part(R"(\.[0-9]+-([0-9]+)\.part)");
  return std::regex_replace(text, part, ".<pid>-$1.part");
}

std::string status_text(const ProgramResult& r) {
  if (r.timed_out) return "timeout";
  if (r.signal != 0) return "signal " + std::to_string(r.signal);
  return std::to_string(r.status);
}

// The deadline's own line, which names the program's path, is not the program's output.
std::string child_err(const ProgramResult& r) {
  if (!r.timed_out) return r.err;
  size_t at = r.err.rfind("run_program: ");
  return at == std::string::npos ? r.err : r.err.substr(0, at);
}

std::string case_dir(const Harness& h, const std::string& id) {
  std::string dir = h.scratch + "/" + id;
  remove_tree(dir);
  mkdir(dir.c_str(), 0755);
  return dir;
}

// What a file written by pack holds: the archive part's hash, and whether
// what stands before it is the program (or the stub given) padded.
std::string output_text(const std::string& bytes, const std::string& program_front,
                        const std::string& stub_front) {
  auto starts = [&](const std::string& front) {
    return !front.empty() && bytes.size() >= front.size() &&
           bytes.compare(0, front.size(), front) == 0;
  };
  auto part = [&](size_t from) {
    return "archive " + hash_hex(bytes.substr(from)) + " " + std::to_string(bytes.size() - from);
  };
  if (starts(program_front)) return "front program; " + part(program_front.size());
  if (starts(stub_front)) return "front stub; " + part(stub_front.size());
  Bytes data(bytes.begin(), bytes.end());
  if (bytes.compare(0, kMagicLength, std::string(archive_magic())) == 0) return "alone; " + part(0);
  int64_t at = find_magic_from_scan_start(data);
  if (at >= 0)
    return "front other " + hash_hex(bytes.substr(0, static_cast<size_t>(at))) + " " +
           std::to_string(at) + "; " + part(static_cast<size_t>(at));
  return "bytes " + hash_hex(bytes) + " " + std::to_string(bytes.size());
}

}  // namespace

std::string sfx_case_id(int index) {
  char id[16];
  snprintf(id, sizeof id, "S%05d", index);
  return id;
}

std::string pack_case_id(int index) {
  char id[16];
  snprintf(id, sizeof id, "P%04d", index);
  return id;
}

CaseRecord run_sfx_case(const Harness& h, int index) {
  SfxCase c = make_sfx_case(h.seed, index);
  CaseRecord r;
  r.id = sfx_case_id(index);
  r.description = c.description;
  r.input_hash = hash_hex(c.input_text());
  std::string root = case_dir(h, r.id), error;
  if (!lay_out(root, c.existing, &error)) {
    r.fields.push_back(make_field("setup", error));
    return r;
  }
  std::string sfx_rel = (c.in_work ? "work/" : "prog/") + c.sfx_name;
  if (!c.in_work) mkdir((root + "/prog").c_str(), 0755);
  Bytes program(h.program_front.begin(), h.program_front.end());
  Bytes file = build_sfx(program, c.archive);
  std::string sfx_bytes(file.begin(), file.end());
  write_file(root + "/" + sfx_rel, sfx_bytes);
  chmod((root + "/" + sfx_rel).c_str(), 0755);

  ProgramResult run =
      run_program(root + "/" + sfx_rel, {}, root + "/work", c.keys, h.deadline_seconds);
  Listing after = list_tree(root);
  for (auto it = after.begin(); it != after.end();)
    it = it->first == "prog" || it->first.compare(0, 5, "prog/") == 0 || it->first == sfx_rel
             ? after.erase(it)
             : std::next(it);
  bool readable = false;
  std::string now = read_file(root + "/" + sfx_rel, &readable);
  r.fields.push_back(make_field("status", status_text(run)));
  r.fields.push_back(make_field("out", replace_all(run.out, root, "<ROOT>")));
  r.fields.push_back(make_field("err", replace_all(child_err(run), root, "<ROOT>")));
  r.fields.push_back(make_field("dir", listing_text(after)));
  r.fields.push_back(make_field("self", !readable          ? "gone"
                                        : now == sfx_bytes ? "same"
                                                           : "changed"));
  remove_tree(root);
  return r;
}

CaseRecord run_pack_case(const Harness& h, int index) {
  PackCase c = make_pack_case(h.seed, index);
  CaseRecord r;
  r.id = pack_case_id(index);
  r.description = c.description;
  r.input_hash = hash_hex(c.input_text());
  std::string root = case_dir(h, r.id), error;
  if (!lay_out(root, c.tree, &error)) {
    r.fields.push_back(make_field("setup", error));
    return r;
  }
  Listing before = list_tree(root);
  std::vector<std::string> args = {"pack"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  ProgramResult run = run_program(h.cli, args, root, "", h.deadline_seconds);
  Listing after = list_tree(root);

  std::string stub_front;
  if (!c.stub.empty()) {
    std::string stub = read_file(root + "/" + c.stub);
    Bytes padded = build_sfx(Bytes(stub.begin(), stub.end()), {});
    stub_front.assign(padded.begin(), padded.end());
  }
  std::string output = "none";
  std::string out = run.out;
  if (c.output == "-") {
    output = output_text(run.out, h.program_front, stub_front);
    out = "";
  } else if (!c.output.empty()) {
    struct stat info;
    std::string path = root + "/" + c.output;
    if (lstat(path.c_str(), &info) == 0) {
      char mode[8];
      snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
      output = S_ISREG(info.st_mode)
                   ? output_text(read_file(path), h.program_front, stub_front) + "; mode " + mode
                   : std::string("not a file; mode ") + mode;
    }
    before.erase(c.output);
    after.erase(c.output);
  }
  auto normal = [&](const std::string& text) {
    return without_pid(replace_all(replace_all(text, root, "<ROOT>"), h.cli, "<CLI>"));
  };
  r.fields.push_back(make_field("status", status_text(run)));
  r.fields.push_back(make_field("out", normal(out)));
  r.fields.push_back(make_field("err", normal(child_err(run))));
  r.fields.push_back(make_field("output", output));
  r.fields.push_back(make_field("scratch", without_pid(listing_changes(before, after))));
  remove_tree(root);
  return r;
}
