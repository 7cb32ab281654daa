// The recording: a header line with the seed and the counts, then one line
// per case, tab-separated: the case id, the hash of its generated input, its
// observed fields and its description. A field's text stands in the line
// whole when it is short, else as its hash, its size and its first bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

struct Field {
  std::string name;  // status, out, err, dir, ...
  std::string hash;  // of the whole text
  size_t size = 0;
  std::string text;  // the whole text when `whole`, else its first bytes
  bool whole = true;
};
Field make_field(const std::string& name, const std::string& text);
bool same_value(const Field& a, const Field& b);

struct CaseRecord {
  std::string id;  // S00042, P0042
  std::string input_hash;
  std::vector<Field> fields;
  std::string description;
  const Field* field(const std::string& name) const;
};

struct RunCounts {
  uint64_t seed = 0;
  int sfx = 0;   // cases S00000 .. S(sfx-1)
  int pack = 0;  // cases P0000 .. P(pack-1)
};

// Texts longer than this are kept as hash, size and a prefix.
constexpr size_t kInlineLimit = 8192;
constexpr size_t kPrefixKept = 400;

std::string format_case(const CaseRecord& record, size_t inline_limit = kInlineLimit);
bool parse_case(const std::string& line, CaseRecord* record, std::string* error);

bool write_recording(const std::string& path, const RunCounts& counts,
                     const std::vector<CaseRecord>& cases, std::string* error);
bool read_recording(const std::string& path, RunCounts* counts, std::vector<CaseRecord>* cases,
                    std::string* error);
