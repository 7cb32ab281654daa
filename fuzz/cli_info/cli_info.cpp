// `tovra info` on arbitrary bytes, run in process, held against `tovra list
// --json` on the same file: two walks of the reader that must tell the same.
//
// Whatever the bytes, info ends with 0, 1 or 2, with 2 exactly when list
// finds no archive (and then prints nothing), and with 1 exactly when the
// walk met damage or a solid body that does not decode. Its report names the
// file's size, places the header, comment and body where list does (the body
// to the end of the file), counts the members list counts, gives list's
// damage and the solid decoder's words, counts the checksum flags of the
// members list shows, shows no control character raw, and leaves nothing in
// the scratch directory. Inputs that hold more than kMaxMembers members are
// passed over.
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_support.h"
#include "tovra/read/commands.h"

const char kFuzzTarget[] = "cli_info";

namespace {

using nlohmann::json;

constexpr int64_t kMaxMembers = 256;

std::string scratch;
std::string input_path;

void set_up() {
  scratch = make_scratch("tovra-fuzz-info");
  setenv("TMPDIR", scratch.c_str(), 1);
  input_path = scratch + "/input";
  atexit([] { remove_tree(scratch); });
}

// The line of the report that begins with `label`, without it.
std::string field(const std::vector<std::string>& lines, const std::string& label) {
  for (const std::string& line : lines)
    if (line.compare(0, label.size(), label) == 0) return line.substr(label.size());
  require(false, ("info printed no line " + label).c_str());
  return "";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    require(end != std::string::npos, "info's report does not end with a line end");
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// How info shows the region [begin, begin + size): "offset A to B (N bytes)",
// or "none (at offset A)" when it is empty.
std::string region(int64_t begin, int64_t size) {
  if (size <= 0) return "none (at offset " + std::to_string(begin) + ")";
  return "offset " + std::to_string(begin) + " to " + std::to_string(begin + size - 1) + " (" +
         std::to_string(size) + " bytes)";
}

std::string trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(' ');
  return begin == std::string::npos ? "" : text.substr(begin);
}

void check_report(const std::string& report, const json& doc, int64_t file_size) {
  require(shows_no_controls(report), "info shows a control character raw");
  std::vector<std::string> lines = lines_of(report);
  require(
      trimmed(field(lines, "File:")) == input_path + " (" + std::to_string(file_size) + " bytes)",
      "info gives another size of the file");
  const json& archive = doc.at("archive");
  const int64_t offset = archive.at("offset"), body = archive.at("body_offset"),
                body_size = archive.at("body_size");
  require((trimmed(field(lines, "Front part:")) == "nothing: an archive written alone") ==
              (offset == 0),
          "info and list disagree on a program in front");
  require(trimmed(field(lines, "Archive header:")) == region(offset, 36),
          "info places the header elsewhere");
  require(
      trimmed(field(lines, "Body:")) == region(body, body_size) && body + body_size == file_size,
      "info places the body elsewhere");
  // The comment runs from the header's end (or the file's) to the body.
  const int64_t comment = std::min<int64_t>(offset + 36, file_size);
  require(trimmed(field(lines, "Comment:")) == region(comment, body - comment),
          "info places the comment elsewhere");

  const json& members = doc.at("members");
  std::string count = std::to_string(members.size());
  std::string damage =
      doc.at("damage").is_null() ? "" : " (then: " + doc.at("damage").get<std::string>() + ")";
  require(trimmed(field(lines, "Members:")) == count + damage,
          "info counts other members, or other damage, than list");
  const json& solid_error = doc.at("solid_body_error");
  bool said = report.find("(the solid body does not decode: " +
                          (solid_error.is_null() ? std::string() : solid_error.get<std::string>()) +
                          ")\n") != std::string::npos;
  require(said == !solid_error.is_null(), "info and list disagree on the solid body");

  int64_t stored_checked = 0, compressed = 0, content_checked = 0;
  for (const json& m : members) {
    if (m.at("check_stored") == true) ++stored_checked;
    // A member is stored when its tag is null; method -1 in the low 16 bits
    // alone is a compressed member with no decoder.
    if (!m.at("method").at("tag").is_null()) {
      ++compressed;
      if (m.at("check_content") == true) ++content_checked;
    }
  }
  bool body_checked = archive.at("check_body") == true;
  bool all = body_checked && stored_checked == static_cast<int64_t>(members.size()) &&
             content_checked == compressed;
  std::string flags = std::string(all ? "all set" : "not all set") + " (body " +
                      (body_checked ? "on" : "off") + "; stored checksum on " +
                      std::to_string(stored_checked) + " of " + count +
                      " members; content checksum on " + std::to_string(content_checked) + " of " +
                      std::to_string(compressed) + " compressed members)";
  require(trimmed(field(lines, "Checksum flags:")) == flags,
          "info counts other checksum flags than list shows");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (scratch.empty()) set_up();
  write_file(input_path, data, size);
  if (more_members_than(input_path, kMaxMembers)) return 0;

  Captured info_out;
  const int code = run_info(input_path, info_out.stream());
  std::string report = info_out.take();
  require(code == 0 || code == 1 || code == 2, "info: exit code");
  require(names_in(scratch) == std::vector<std::string>{"input"}, "info left a file behind");

  ListOptions options;
  options.file = input_path;
  options.json = true;
  options.jobs = 1;
  Captured list_out;
  const int listed = run_list(options, list_out.stream());
  std::string listing = list_out.take();
  require((code == 2) == (listed == 2), "info and list disagree on the archive");
  if (code == 2) {
    require(report.empty(), "info printed for a file that is no archive");
    return 0;
  }
  json doc = json::parse(listing, nullptr, false);
  require(!doc.is_discarded() && doc.is_object(), "list printed no JSON document");
  check_report(report, doc, static_cast<int64_t>(size));
  bool sound = doc.at("damage").is_null() && doc.at("solid_body_error").is_null();
  require((code == 0) == sound, "info's exit code does not follow the damage it found");
  return 0;
}
