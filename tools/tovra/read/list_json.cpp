/*
 * Writes the JSON form of a listing piece by piece: the constructor prints the opening and leaves
 * the members array open, member() appends one object, and finish() closes the array and the
 * document. They must be called in that order, with finish() once at the end. The outer keys are
 * printed by hand, while the values are built as json objects and indented to their depth, so only
 * one member's object is held at a time.
 */
#include "tovra/read/list_json.h"

#include <inttypes.h>

#include <nlohmann/json.hpp>

#include "methods/method_table.h"
#include "tovra/shared/front_part.h"
#include "tovra/shared/method_names.h"
#include "tovra/shared/names.h"

// Built from dos_name, not stored_name. The table, the plain names and the JSON document all take
// the name from here and so agree.
std::string listed_name(const MemberEntry& entry) {
  return output_file_name(entry.dos_name, NameEncoding::kAuto, false);
}

// Lower case and padded with zeros: 0x1f becomes "0000001f".
std::string hex32(uint32_t v) {
  char text[16];
  snprintf(text, sizeof text, "%08" PRIx32, v);
  return text;
}

namespace {

using nlohmann::json;

// Bytes as text for JSON: UTF-8 when valid, else code page 437 (the JSON
// encoder escapes what must be escaped).
std::string as_text(const std::string& bytes) {
  return output_file_name(bytes, NameEncoding::kAuto, false);
}

json method_json(int16_t number, bool stored) {
  // A stored member is always reported as number -1 with a null tag, whatever number was passed.
  if (stored) return json{{"number", -1}, {"tag", nullptr}, {"name", "stored"}};
  // A compressed member of a number no decoder has has no name.
  const MethodInfo* m = decodable_method(number);
  return json{{"number", number},
              {"tag", method_name(number)},
              {"name", m != nullptr ? json(m->cli_name) : json(nullptr)}};
}

json member_json(const ListedMember& l) {
  const MemberFields& f = l.entry.fields;
  // Each name is also given in hex because its text form may have been converted and need not show
  // the exact bytes. The json type sorts its keys, so the output does not follow the order written
  // here.
  json j = {
      {"index", l.entry.index},
      {"name", listed_name(l.entry)},
      {"name_hex", hex_bytes(l.entry.dos_name)},
      {"stored_name", as_text(l.entry.stored_name)},
      {"stored_name_hex", hex_bytes(l.entry.stored_name)},
      {"method", method_json(f.method_number(), f.is_stored())},
      {"stored_size", f.stored_size},
      {"stored_checksum", hex32(f.stored_checksum)},
      {"check_stored", f.check_stored != 0},
      {"content_checksum", hex32(f.content_checksum)},
      {"check_content", f.check_content != 0},
      {"program_extracts", l.entry.program_extracts},
      {"data_available", l.available},
      {"cut_short", l.cut_short()},
  };
  // The "test" key is absent, not null, when the member was not decoded.
  if (l.checked) {
    j["test"] = {{"ok", l.check.ok},
                 {"reason", l.check.ok ? json(nullptr) : json(l.check.reason)},
                 {"decoded_size", l.check.decoded_size}};
  }
  return j;
}

json front_part_json(const ArchiveInput& input) {
  // Nothing precedes the archive, so the file is not examined.
  if (input.offset == 0) return nullptr;
  FrontPart front = identify_front_part(&input.source, input.offset);
  auto text_or_null = [](const std::string& t) { return t.empty() ? json(nullptr) : json(t); };
  return json{{"kind", front_kind_name(front.kind)},
              {"machine", text_or_null(front.machine)},
              {"target", text_or_null(front.target)}};
}

json archive_json(const ArchiveInput& input) {
  const ArchiveFields& f = input.fields;
  return json{
      {"offset", input.offset},
      {"self_extracting", input.offset != 0},
      {"front_part", front_part_json(input)},
      {"version", f.version},
      {"solid", input.solid()},
      {"solid_method", input.solid() ? method_json(f.solid_method, false) : json(nullptr)},
      {"body_checksum", hex32(f.body_checksum)},
      {"check_body", f.check_body != 0},
      {"body_offset", input.extent.body_begin},
      {"body_size", input.body_size()},
      {"comment", as_text(input.comment)},
      {"comment_hex", hex_bytes(input.comment)},
  };
}

// `value` as the document's pretty form has it `depth` levels in: every line
// after the first indented by two spaces a level.
std::string nested(const json& value, int depth) {
  // The replace handler turns invalid UTF-8 into U+FFFD, where the default one would throw in the
  // middle of the document.
  std::string text = value.dump(2, ' ', false, json::error_handler_t::replace);
  std::string indent(static_cast<size_t>(2 * depth), ' ');
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    out += c;
    // Newlines inside strings are escaped by dump(), so each one met here is layout. At depth 2 a
    // key that dump() put 2 spaces in ends up 6 in.
    if (c == '\n') out += indent;
  }
  return out;
}

// Texts that are not all UTF-8 (a reason naming a path) keep their valid
// part; the rest becomes U+FFFD rather than ending the listing.
std::string text_or_null(const std::string* text) {
  return text == nullptr ? "null"
                         : json(*text).dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

JsonListing::JsonListing(FILE* out, const ArchiveInput& input) : out_(out) {
  fprintf(out_, "{\n  \"file\": %s,\n  \"archive\": %s,\n  \"members\": [",
          json(as_text(input.name)).dump().c_str(), nested(archive_json(input), 1).c_str());
}

void JsonListing::member(const ListedMember& l) {
  // The comma goes before each object except the first, because it is not known here whether
  // another member follows.
  fprintf(out_, "%s\n    %s", written_ == 0 ? "" : ",", nested(member_json(l), 2).c_str());
  ++written_;
}

void JsonListing::finish(const JsonTotals& t) {
  // Without members the array closes at once as "[]"; otherwise the bracket gets a line of its
  // own.
  fprintf(out_, "%s],\n", written_ == 0 ? "" : "\n  ");
  fprintf(out_, "  \"member_count\": %" PRId64 ",\n  \"cut_short_count\": %" PRId64 ",\n", t.count,
          t.cut_short);
  fprintf(out_, "  \"unmatched_patterns\": %d,\n  \"damage\": %s,\n  \"solid_body_error\": %s",
          t.unmatched_patterns, text_or_null(t.damage.empty() ? nullptr : &t.damage).c_str(),
          text_or_null(t.solid_error).c_str());
  // Left out without --test, when the body was not read for its checksum.
  if (t.tested) fprintf(out_, ",\n  \"body_checksum_ok\": %s", t.body_ok ? "true" : "false");
  fprintf(out_, "\n}\n");
}
